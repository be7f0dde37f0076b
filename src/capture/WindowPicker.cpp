/*
 * Turns a list of screen windows into a scrolling column of clickable rows and reports the user's
 * answer through one callback. Filtering is a separate static step: the constructor shows whatever
 * list it is given and builds its widgets once, so later changes to the caller's list do not
 * appear. A row's click hands over its own window, while Cancel and Escape both give the empty
 * answer. The picker neither closes itself nor disables its rows after an answer, so what follows
 * is up to the callback.
 */
#include "capture/WindowPicker.h"

#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace vesk {

double WindowPicker::pixelScale(const ScreenWindow& window, const QList<ScreenDisplay>& displays)
{
    // The first display whose rectangle holds the centre decides, so a window lying across two
    // displays takes the scale of the one under its middle. A scale of zero or less becomes 1,
    // which keeps the divisions in offered() defined.
    for (const ScreenDisplay& display : displays) {
        if (display.nativeRect.contains(window.frameRect.center())) return display.scale > 0 ? display.scale : 1;
    }
    return 1;
}

QList<ScreenWindow> WindowPicker::offered(const QList<ScreenWindow>& windows, const QList<ScreenDisplay>& displays)
{
    QList<ScreenWindow> result;
    for (const ScreenWindow& window : windows) {
        if (!window.onScreen || !window.normalLevel() || window.own) continue;
        const double scale = pixelScale(window, displays);
        // The frame is in root pixels and the limits are in points. At scale 2 a 240 × 160 frame
        // is 120 × 80 points and stays, while 200 × 160 is exactly 100 points wide and is left
        // out.
        if (window.frameRect.width() / scale <= 100 || window.frameRect.height() / scale <= 60) continue;
        result.append(window);
    }
    return result;
}

QString WindowPicker::rowTitle(const ScreenWindow& window)
{
    return window.title.isEmpty() ? QStringLiteral("Untitled window") : window.title;
}

QString WindowPicker::rowApplication(const ScreenWindow& window)
{
    return window.applicationName.isEmpty() ? QStringLiteral("Application") : window.applicationName;
}

WindowPicker::WindowPicker(QList<ScreenWindow> windows, QString explanation, Action action, QString actionSymbol,
                           QWidget* parent)
    : QWidget(parent)
    , windows_(std::move(windows))
    , action_(std::move(action))
    , cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* heading = new QLabel(QStringLiteral("Pick a window"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto* explanationLabel = new QLabel(explanation, this);
    explanationLabel->setTextFormat(Qt::PlainText);
    explanationLabel->setForegroundRole(QPalette::PlaceholderText);
    // The window keeps its width; a longer explanation takes a second line.
    explanationLabel->setWordWrap(true);
    layout->addWidget(explanationLabel);

    // Made without a parent, because the scroll area takes ownership in setWidget() below.
    auto* list = new QWidget;
    auto* rowsLayout = new QVBoxLayout(list);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (const ScreenWindow& window : windows_) {
        auto* row = new QPushButton(list);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setAccessibleName(rowTitle(window));
        // A long title is cut short in its row; the labels let the pointer through, so the row says it whole.
        row->setToolTip(PlainText::toolTip(rowTitle(window)));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 6, 8, 6);
        rowLayout->setSpacing(12);
        auto* mark = new QLabel(row);
        Symbols::apply(mark, QStringLiteral("macwindow"), 22);
        rowLayout->addWidget(mark);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new PlainLabel(rowTitle(window), row));
        auto* application = new PlainLabel(rowApplication(window), row);
        QFont caption = application->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        application->setFont(caption);
        application->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(application);
        rowLayout->addLayout(texts);
        rowLayout->addStretch(1);
        auto* actionMark = new QLabel(QStringLiteral("›"), row);
        if (!actionSymbol.isEmpty()) Symbols::apply(actionMark, actionSymbol, 18);
        rowLayout->addWidget(actionMark);
        // With the labels out of the way, a click anywhere on the row reaches the button. This has
        // to follow the last addWidget(), as findChildren() sees just the widgets that exist by
        // then.
        for (QWidget* label : row->findChildren<QWidget*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button takes its size from its own text and icon, both empty here, and not from a
        // layout placed inside it. Without this minimum the row would be too low for its two
        // lines.
        row->setMinimumHeight(rowLayout->sizeHint().height());
        // The window is captured by value, since the loop's reference is gone by the time of a
        // click.
        connect(row, &QPushButton::clicked, this, [this, window] { if (action_) action_(window); });
        rowsLayout->addWidget(row);
        // Rows are appended in the order of windows_, so the same index finds a window and its
        // button.
        rows_.append(row);
    }
    // Takes up the spare height, so a short list stays at the top.
    rowsLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the Tab key; the area is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    layout->addWidget(cancel_, 0, Qt::AlignLeft);
    connect(cancel_, &QPushButton::clicked, this, [this] { if (action_) action_(std::nullopt); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With the window as its context, Escape works whichever widget in the window has the focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, cancel_, &QPushButton::click);
}

} // namespace vesk
