#include "windows/LibraryView.h"

#include "library/AppModel.h"
#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/ScreenAccess.h"
#include "platform/WindowFit.h"
#include "recording/RecordingWorkFolder.h"
#include "ui/AppInterface.h"
#include "ui/Divider.h"
#include "ui/PlainLabel.h"
#include "ui/RefreshCoalescer.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"
#include "windows/CaptureGrid.h"
#include "windows/CombineView.h"
#include "windows/LibraryBanners.h"
#include "windows/LibraryHeader.h"
#include "windows/LibrarySidebar.h"
#include "windows/OnboardingView.h"
#include "windows/SettingsView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// The footer's own margin at its sides, and its distance from a panel that covers it.
constexpr int footerMargin = 24;
// The status line's lines, and its lines while a panel narrows the footer: enough for a recording's sentences
// with the paths of the files it kept, which are read whole.
constexpr int statusLines = 3;
constexpr int narrowedStatusLines = 6;

} // namespace

LibraryView::LibraryView(AppModel& model, ShortcutLabels& shortcuts, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , shortcuts_(shortcuts)
    , sidebar_(new LibrarySidebar(model))
    , header_(new LibraryHeader(model, shortcuts))
    , banners_(new LibraryBanners(model))
    , contentStack_(new QStackedWidget)
    , emptyState_(new OnboardingView(model, shortcuts))
    , emptyPage_(new QScrollArea)
    , grid_(new CaptureGrid(model))
    , footerSymbol_(new QLabel)
    , status_(new PlainLabel)
    , recovery_(new QPushButton(tr("Recovery files")))
    , keptRecording_(new QPushButton(tr("Kept recording")))
    , keptMenu_(new QMenu(this))
    , saved_(new PlainLabel(tr("Saved on this computer")))
    , listingRefresh_(new RefreshCoalescer([this] { refreshListing(); }, this))
{
    fitMinimumToScreen();
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The sidebar scrolls when the window is shorter than its rows; its content is at least as tall as the
    // column, so its bottom group sits at the bottom edge.
    auto* sidebarColumn = new QScrollArea;
    sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    sidebarColumn->setFixedWidth(sidebarWidth);
    // Its rows take the Tab key; the column is no stop of its own.
    sidebarColumn->setFocusPolicy(Qt::NoFocus);
    sidebarColumn->setFrameShape(QFrame::NoFrame);
    sidebarColumn->setWidgetResizable(true);
    sidebarColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarColumn->setWidget(sidebar_);
    // The scroll bar takes its room beside the rows, not from them: every row keeps its whole label.
    connect(sidebarColumn->verticalScrollBar(), &QScrollBar::rangeChanged, sidebarColumn, [sidebarColumn](int, int maximum) {
        const int bar = maximum > 0 ? sidebarColumn->verticalScrollBar()->sizeHint().width() : 0;
        sidebarColumn->setFixedWidth(sidebarWidth + bar);
    });
    connect(sidebar_, &LibrarySidebar::settingsRequested, this, [this] { setSettings(true); });
    connect(sidebar_, &LibrarySidebar::combineRequested, this, [this] { setCombine(true); });
    connect(sidebar_, &LibrarySidebar::recentCapturesRequested, this, [this] {
        if (onRecentCaptures) onRecentCaptures();
    });
    connect(sidebar_, &LibrarySidebar::cloudRequested, this, [this] {
        if (onCloud) onCloud();
    });
    connect(sidebar_, &LibrarySidebar::bugReportRequested, this, [this] {
        if (onBugReport) onBugReport();
    });
    root->addWidget(sidebarColumn);
    root->addWidget(Divider::make(Qt::Vertical, this));

    auto* main = new QWidget;
    main->setObjectName(QStringLiteral("mainColumn"));
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(Divider::make(Qt::Horizontal, main));
    column->addWidget(banners_);

    grid_->setObjectName(QStringLiteral("captureScroll"));
    grid_->viewport()->setBackgroundRole(QPalette::Window);
    contentStack_->setObjectName(QStringLiteral("content"));
    // The onboarding view scrolls in a window shorter than its rows.
    emptyPage_->setObjectName(QStringLiteral("emptyStateScroll"));
    emptyPage_->setFrameShape(QFrame::NoFrame);
    emptyPage_->setFocusPolicy(Qt::NoFocus);
    emptyPage_->setWidgetResizable(true);
    emptyPage_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    emptyPage_->viewport()->setBackgroundRole(QPalette::Window);
    // It takes the page's width, however wide its rows would be side by side: they stack to fit.
    emptyState_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    emptyPage_->setWidget(emptyState_);
    contentStack_->addWidget(emptyPage_);
    contentStack_->addWidget(grid_);
    column->addWidget(contentStack_, 1);
    column->addWidget(Divider::make(Qt::Horizontal, main));

    auto* footer = new QWidget;
    footer_ = footer;
    footer->setObjectName(QStringLiteral("footer"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow_ = footerRow;
    footerRow->setContentsMargins(footerMargin, 12, footerMargin, 12);
    footerRow->setSpacing(8);
    footerSymbol_->setProperty("vesk.symbol", QStringLiteral("internaldrive"));
    footerRow->addWidget(footerSymbol_);
    status_->setObjectName(QStringLiteral("status"));
    status_->setMaximumLineCount(statusLines);
    QFont caption = status_->font();
    caption.setPixelSize(11);
    status_->setFont(caption);
    status_->setForegroundRole(QPalette::PlaceholderText);
    footerRow->addWidget(status_, 1);
    // A sentence naming where a file lies can be copied whole.
    auto* copy = new QAction(tr("Copy"), status_);
    connect(copy, &QAction::triggered, this, [this] { Platform::clipboard().setText(model_.status()); });
    status_->addAction(copy);
    status_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The footer's buttons that open a folder of files kept for the user.
    const auto addFolderButton = [footerRow](QPushButton* button, const QString& name, const QString& tip) {
        button->setObjectName(name);
        Symbols::apply(button, QStringLiteral("folder"));
        button->setToolTip(tip);
        VeskButtonStyle::apply(button, VeskButtonStyle::Kind::secondary);
        footerRow->addWidget(button);
    };
    addFolderButton(recovery_, QStringLiteral("recovery"), tr("Show files retained after an interrupted or unsuccessful save"));
    connect(recovery_, &QPushButton::clicked, this, [this] {
        if (const auto folder = model_.recoveryFolder()) Platform::desktop().openFolder(*folder);
    });
    addFolderButton(keptRecording_, QStringLiteral("keptRecording"), tr("Show the files of a recording that are kept for you"));
    connect(keptRecording_, &QPushButton::clicked, this, &LibraryView::showKeptRecordings);
    saved_->setObjectName(QStringLiteral("savedLocally"));
    saved_->setFont(caption);
    saved_->setForegroundRole(QPalette::PlaceholderText);
    footerRow->addWidget(saved_);
    column->addWidget(footer);
    // Vesk's floating panels stand over this window: the footer keeps the status line out from under them.
    qApp->installEventFilter(this);
    root->addWidget(main, 1);

    listingRefresh_->watch(&model_, &AppModel::itemsChanged);
    listingRefresh_->watch(&model_, &AppModel::categoryChanged);
    listingRefresh_->watch(&model_, &AppModel::searchChanged);
    connect(&model_, &AppModel::statusChanged, this, &LibraryView::refreshFooter);
    connect(&model_, &AppModel::recoveryFolderChanged, this, &LibraryView::refreshFooter);
    connect(&model_, &AppModel::keptRecordingFolderChanged, this, &LibraryView::refreshFooter);
    connect(&model_, &AppModel::savesToLibraryChanged, this, &LibraryView::refreshFooter);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) checkScreenAccess();
    });
    refresh();
}

LibraryView::~LibraryView() = default;

QString LibraryView::summaryTitle(const QString& category)
{
    if (category == QLatin1String("Recordings")) return tr("Screen recordings");
    if (category == QLatin1String("Screenshots")) return tr("Screenshots");
    return tr("Screenshots & recordings");
}

LibraryView::Placeholder LibraryView::filteredPlaceholder(const QString& category, const QString& search)
{
    if (!search.isEmpty()) {
        return {QStringLiteral("magnifyingglass"), tr("No Results for “%1”").arg(search),
                tr("Check the spelling or try a new search.")};
    }
    if (category == QLatin1String("Favorites")) {
        return {QStringLiteral("star"), tr("No favorites yet"), tr("Star a screenshot or recording to keep it here.")};
    }
    if (category == QLatin1String("Recordings")) {
        return {QStringLiteral("video"), tr("No screen recordings yet"),
                tr("Choose Record screen to record a display, window or area.")};
    }
    return {QStringLiteral("photo"), tr("No screenshots yet"), tr("Take a screenshot or import an image to get started.")};
}

QWidget* LibraryView::content() const
{
    QWidget* page = contentStack_->currentWidget();
    return page == emptyPage_ ? emptyState_ : page;
}

void LibraryView::showPage(QWidget* page)
{
    for (int index = 0; index < contentStack_->count(); ++index) {
        QWidget* each = contentStack_->widget(index);
        const auto policy = each == page ? QSizePolicy::Expanding : QSizePolicy::Ignored;
        each->setSizePolicy(policy, policy);
    }
    contentStack_->setCurrentWidget(page);
}

void LibraryView::fitMinimumToScreen()
{
    QSize room = WindowFit::room(*this);
    QWidget* top = window();
    if (top != this && top->layout()) {
        // The window's menu bar and margins around its content take their share of the room.
        top->layout()->invalidate();
        room -= top->layout()->totalMinimumSize() - top->layout()->minimumSize();
    }
    setMinimumSize(minimumContentSize.boundedTo(room.expandedTo(QSize(1, 1))));
}

void LibraryView::refreshNow()
{
    listingRefresh_->flush();
}

void LibraryView::paste()
{
    model_.pasteImage();
}

void LibraryView::refresh()
{
    refreshListing();
    refreshFooter();
}

void LibraryView::refreshListing()
{
    if (model_.items().isEmpty()) {
        showPage(emptyPage_);
        grid_->setListing({}, model_.category(), model_.search());
        return;
    }
    showPage(grid_);
    grid_->setListing(model_.filtered(), model_.category(), model_.search());
}

void LibraryView::showKeptRecordings()
{
    // Every recording's folder kept for the user, newest first, the one the model names among them; those the
    // user deleted are gone from the list.
    QStringList folders;
    if (const std::optional<QString> latest = model_.keptRecordingFolder(); latest && QFileInfo(*latest).isDir()) {
        folders.append(*latest);
    }
    for (const QString& place : RecordingWorkFolder::places()) {
        for (const QString& folder : RecordingWorkFolder::kept(place)) {
            if (!folders.contains(folder)) folders.append(folder);
        }
    }
    if (folders.isEmpty()) {
        model_.setKeptRecordingFolder(std::nullopt);
        return;
    }
    if (folders.size() == 1) {
        Platform::desktop().openFolder(folders.first());
        return;
    }
    keptMenu_->clear();
    for (const QString& folder : folders) {
        const QString when = QLocale().toString(QFileInfo(folder).lastModified(), QLocale::ShortFormat);
        QAction* action = keptMenu_->addAction(tr("Recording kept %1").arg(when));
        action->setToolTip(folder);
        connect(action, &QAction::triggered, this, [folder] { Platform::desktop().openFolder(folder); });
    }
    // Above the button, at the foot of the window.
    keptMenu_->popup(keptRecording_->mapToGlobal(QPoint(0, -keptMenu_->sizeHint().height())));
}

void LibraryView::refreshFooter()
{
    footerSymbol_->setPixmap(
        Symbols::pixmap(QStringLiteral("internaldrive"), 16, Theme::accent(Theme::schemeOf(this)), devicePixelRatioF()));
    status_->setText(model_.status());
    recovery_->setVisible(model_.recoveryFolder().has_value());
    keptRecording_->setVisible(model_.keptRecordingFolder().has_value());
    saved_->setVisible(model_.savesToLibrary());
}

bool LibraryView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::ScreenChangeInternal: fitMinimumToScreen(); break;
    default: break;
    }
    return QWidget::event(event);
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // A window, or the footer itself once laid out anew (a window's resize reaches it later).
        if (watched == footer_ || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())) keepFooterClear();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryView::keepFooterClear()
{
    const QRect footer(footer_->mapToGlobal(QPoint(0, 0)), footer_->size());
    int left = footerMargin;
    int right = footerMargin;
    if (footer_->isVisible()) {
        for (QWidget* panel : QApplication::topLevelWidgets()) {
            if (panel == window() || !panel->isVisible() || !(panel->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
            const QRect covered = panel->frameGeometry().intersected(footer);
            if (covered.isEmpty()) continue;
            if (covered.center().x() >= footer.center().x()) right = std::max(right, footer.right() + 1 - covered.left() + footerMargin);
            else left = std::max(left, covered.right() + 1 - footer.left() + footerMargin);
        }
    }
    const QMargins margins = footerRow_->contentsMargins();
    if (margins.left() != left || margins.right() != right) footerRow_->setContentsMargins(left, margins.top(), right, margins.bottom());
    // Narrowed, the status line wraps onto more lines, so that it still holds about what two lines of the whole
    // footer hold: a sentence naming where a kept file lies is read to its end.
    const int lines = left + right > 2 * footerMargin ? narrowedStatusLines : statusLines;
    if (status_->maximumLineCount() != lines) status_->setMaximumLineCount(lines);
}

void LibraryView::checkScreenAccess()
{
    model_.setScreenAccess(Platform::screenAccess().preflight());
}

void LibraryView::setSettings(bool shown)
{
    if (shown) present(settings_, QSize(760, 620), tr("Settings"));
    else if (settings_ && sheet_) sheet_->reject();
}

void LibraryView::setCombine(bool shown)
{
    if (shown) present(combine_, QSize(610, 540), tr("Combine images"));
    else if (combine_ && sheet_) sheet_->reject();
}

void LibraryView::present(bool& flag, QSize size, const QString& title)
{
    if (sheet_) return; // one sheet at a time, as the window can carry only one
    flag = true;
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet's own view is built here, afresh for each presentation.
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    if (&flag == &settings_) {
        auto* content = new SettingsView(model_, AppInterface::shared(), shortcutSettings, dialog);
        connect(content, &SettingsView::dismissRequested, dialog, &QDialog::accept);
        layout->addWidget(content);
    } else {
        auto* content = new CombineView(model_, dialog);
        connect(content, &CombineView::dismissRequested, dialog, &QDialog::accept);
        layout->addWidget(content);
    }
    // On a small or scaled screen the content scrolls rather than being squeezed below its least size.
    const QSize given = size.boundedTo(WindowFit::room(*this));
    WindowFit::scrollWhenLargerThan(*dialog, given);
    dialog->setFixedSize(given);
    connect(dialog, &QDialog::finished, this, [this, &flag] {
        flag = false;
        sheet_ = nullptr;
    });
    sheet_ = dialog;
    dialog->open();
}

} // namespace vesk
