/*
 * Builds the settings sheet and moves between its pages. The constructor makes one sidebar button
 * and one scrollable SettingsContent per page, all bound to the same model, and setPage then
 * switches the button states, the heading and the stacked page together. Leaving goes through
 * dismissRequested: done() saves first and then emits it, while freezeAndCapture() emits it and
 * queues the capture for the event loop. Hiding the view saves as well, so a close that bypasses
 * "Done" keeps the edits.
 */
#include "windows/SettingsView.h"

#include "capture/CaptureController.h"
#include "library/AppModel.h"
#include "sharing/CloudModel.h"
#include "ui/Divider.h"
#include "ui/PlainLabel.h"
#include "ui/SidebarButtonStyle.h"
#include "ui/Symbols.h"
#include "ui/VeskButtonStyle.h"
#include "windows/SettingsContent.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

// The member widgets are made without a parent; adding them to the layouts below gives them one,
// and with it an owner. freezeCapture starts as the shared controller's frozen-area run and is
// public, so a caller can replace it.
SettingsView::SettingsView(AppModel& model, AppInterface& appearance, std::function<QWidget*()> makeShortcutSettings,
                           QWidget* parent)
    : QWidget(parent)
    , freezeCapture([] { CaptureController::shared().run(CaptureMode::frozenArea); })
    , model_(model)
    , title_(new QLabel)
    , subtitle_(new QLabel)
    , done_(new QPushButton(tr("Done")))
    , problem_(new PlainLabel)
    , pages_(new QStackedWidget)
{
    setObjectName(QStringLiteral("settingsView"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(170);
    auto* sideLayout = new QVBoxLayout(sidebar);
    sideLayout->setContentsMargins(14, 14, 14, 14);
    sideLayout->setSpacing(4);
    auto* heading = new QLabel(tr("Settings"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setContentsMargins(10, 8, 10, 22);
    sideLayout->addWidget(heading);
    for (const SettingsPage page : allSettingsPages) {
        auto* button = new QPushButton(rawValue(page));
        button->setObjectName(QStringLiteral("page") + rawValue(page));
        // A click toggles a checkable button before the clicked signal goes out. Clicking the
        // current page's button therefore unchecks it, and setPage checks it again.
        button->setCheckable(true);
        // Inside a dialog an auto-default button would answer the Return key, so this is turned
        // off here and on "Done".
        button->setAutoDefault(false);
        Symbols::apply(button, symbol(page));
        SidebarButtonStyle::apply(button);
        // The page is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(button, &QPushButton::clicked, this, [this, page] { setPage(page); });
        sideLayout->addWidget(button);
        pageButtons_[page] = button;
    }
    sideLayout->addStretch(1);
    auto* version = new QLabel(QStringLiteral("Vesk · 1.0.0"));
    QFont caption = version->font();
    caption.setPixelSize(11);
    version->setFont(caption);
    version->setForegroundRole(QPalette::PlaceholderText);
    version->setContentsMargins(10, 10, 10, 10);
    sideLayout->addWidget(version);
    root->addWidget(sidebar);
    root->addWidget(Divider::make(Qt::Vertical, this));

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("settingsColumn"));
    // The window colour of the palette is the surface of the current look.
    column->setAutoFillBackground(true);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setObjectName(QStringLiteral("pageTitle"));
    titles->addWidget(title_);
    subtitle_->setObjectName(QStringLiteral("pageSubtitle"));
    subtitle_->setFont(caption);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch(1);
    done_->setObjectName(QStringLiteral("done"));
    done_->setAutoDefault(false);
    VeskButtonStyle::apply(done_, VeskButtonStyle::Kind::secondary);
    connect(done_, &QPushButton::clicked, this, &SettingsView::done);
    // Escape presses "Done", also inside a dialog, whose own Escape would only close.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, done_, &QPushButton::click);
    header->addWidget(done_);
    columnLayout->addLayout(header);
    // Settings that cannot be saved are said here too: this is where the user changes them.
    problem_->setObjectName(QStringLiteral("settingsProblem"));
    problem_->setMaximumLineCount(4);
    problem_->setContentsMargins(24, 0, 24, 16);
    columnLayout->addWidget(problem_);
    const auto showProblem = [this] {
        problem_->setText(model_.settingsProblem());
        problem_->setVisible(!model_.settingsProblem().isEmpty());
    };
    // The signal reports later changes; the direct call that follows shows a problem that already
    // exists when the sheet is built.
    connect(&model_, &AppModel::settingsProblemChanged, this, showProblem);
    showProblem();
    columnLayout->addWidget(Divider::make(Qt::Horizontal, column));

    SettingsContent::Hooks hooks;
    hooks.makeShortcutSettings = std::move(makeShortcutSettings);
    // The lambda goes through freezeAndCapture, which reads freezeCapture at the moment of use, so
    // a replacement set after construction still takes effect.
    hooks.freezeCapture = [this] { freezeAndCapture(); };
    // Read once, while the view is built: the pages keep this answer for the lifetime of the view.
    hooks.cloudAvailable = CloudModel::shared().api() != nullptr;
    // Pages join the stack in the order of allSettingsPages, which is the order of the
    // enumerators. setPage depends on this when it uses the page's value as the stack index, for
    // example 2 for recording.
    for (const SettingsPage page : allSettingsPages) {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab goes from control to control, the page scrolling to each; the page itself is no stop.
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* content = new SettingsContent(page, model_, appearance, hooks);
        scroll->setWidget(content);
        pages_->addWidget(scroll);
        contents_[page] = content;
    }
    columnLayout->addWidget(pages_, 1);
    root->addWidget(column, 1);

    // page_ already holds general, but the call is still needed to check its button and fill in
    // the title and subtitle. It has to follow both loops, which create the buttons and pages it
    // works on.
    setPage(SettingsPage::general);
    styleScrollBars();
}

void SettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The sheet has the text colour written into it, so a switch between light and dark needs a
    // new one.
    if (event->type() == QEvent::PaletteChange) styleScrollBars();
}

void SettingsView::styleScrollBars()
{
    // Fusion draws the thumb lighter than its track, which on these pages reads as a thumb at the other
    // end: a clear track and a thumb in the text colour read the right way round in either look.
    const QColor thumb = palette().color(QPalette::WindowText);
    // The colour goes in as plain numbers: a white text colour gives rgba(255, 255, 255, 0.35).
    const QString sheet =
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, 0.35); border-radius: 4px; min-height: 28px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(thumb.red())
            .arg(thumb.green())
            .arg(thumb.blue());
    for (auto* scroll : pages_->findChildren<QScrollArea*>()) {
        // Setting a style sheet makes Qt polish the widget again even when the text is the same,
        // so an unchanged sheet is skipped.
        if (scroll->verticalScrollBar()->styleSheet() != sheet) scroll->verticalScrollBar()->setStyleSheet(sheet);
    }
}

void SettingsView::setPage(SettingsPage page)
{
    page_ = page;
    // Every button is set, not just the new one, because the buttons are not in an exclusive
    // group.
    for (const auto& [each, button] : pageButtons_) button->setChecked(each == page);
    title_->setText(rawValue(page));
    subtitle_->setText(subtitle(page));
    pages_->setCurrentIndex(int(page));
}

void SettingsView::done()
{
    // Saving comes before the signal, whose receiver may close the view. If that hides it,
    // hideEvent saves again.
    model_.saveSettings();
    Q_EMIT dismissRequested();
}

void SettingsView::freezeAndCapture()
{
    Q_EMIT dismissRequested();
    // The capture starts once the sheet is gone, so it never hides or grabs it.
    QTimer::singleShot(0, qApp, [capture = freezeCapture] {
        // Calling an empty std::function throws, so a cleared freezeCapture means no capture.
        if (capture) capture();
    });
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    model_.saveSettings();
}

} // namespace vesk
