/*
 * Draws two transparent buttons on one rounded plate so that they read as a single split control.
 * A click on the main button runs an area capture; the entries of the chevron's menu reach the
 * shared capture controllers through closures that refresh creates. refresh also writes the
 * shortcut texts, and nothing here watches for changes, so it has to be called again after a
 * shortcut changes. The plate and the focus rings come from paintEvent, as the segments themselves
 * paint neither.
 */
#include "windows/ScreenshotButtonGroup.h"

#include "capture/CaptureController.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "capture/scrolling/ScrollingCapture.h"
#include "ui/FocusRing.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"
#include "ui/ShortcutLabels.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <functional>
#include <optional>

namespace vesk {

ScreenshotButtonGroup::ScreenshotButtonGroup(ShortcutLabels& shortcuts, QWidget* parent)
    : QWidget(parent)
    , shortcuts_(shortcuts)
    , main_(new QPushButton(tr("Screenshot"), this))
    , options_(new PullDownButton({}, this))
{
    setObjectName(QStringLiteral("screenshotGroup"));
    QPalette ink = palette();
    // Set on the group, the ink reaches the child widgets by palette inheritance.
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) ink.setColor(role, Theme::ink());
    setPalette(ink);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    main_->setObjectName(QStringLiteral("screenshot"));
    main_->setFlat(true);
    main_->setCursor(Qt::ArrowCursor);
    main_->setIcon(Symbols::pixmap(QStringLiteral("viewfinder"), 14, Theme::ink(), devicePixelRatioF()));
    main_->setProperty("vesk.symbol", QStringLiteral("viewfinder"));
    QFont semibold = main_->font();
    semibold.setPixelSize(12);
    semibold.setWeight(QFont::DemiBold);
    main_->setFont(semibold);
    // Equal to the height of the chevron's segment below, so both focus rings come out equally
    // tall.
    main_->setFixedHeight(34);
    // A button with a style sheet takes its text colour from the application's palette, not from this group's,
    // whenever the look was set before it was first shown (as at start-up): the ink is named here.
    // The group paints the focus ring itself: the style's own is a thin line of the accent, lost on mint.
    main_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 13px; color: %1; outline: none; }")
                             .arg(Theme::ink().name()));
    connect(main_, &QPushButton::clicked, this, [] { CaptureController::shared().run(CaptureMode::area); });
    row->addWidget(main_);

    auto* separator = new QWidget(this);
    separator->setObjectName(QStringLiteral("screenshotSeparator"));
    separator->setFixedSize(1, 17);
    // A plain QWidget does not fill its background by default; without this the line's Window
    // colour would not show.
    separator->setAutoFillBackground(true);
    QPalette line = separator->palette();
    line.setColor(QPalette::Window, Theme::withAlpha(Theme::ink(), 0.16));
    separator->setPalette(line);
    row->addWidget(separator);

    options_->setObjectName(QStringLiteral("screenshotOptions"));
    options_->setIndicatorShown(false);
    // Borderless like the main button: a raised panel would follow a hover that the open menu hides from
    // it and stay grey after the menu was used.
    options_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; outline: none; }"));
    options_->setIcon(Symbols::pixmap(QStringLiteral("chevron.down"), 9, Theme::ink(), devicePixelRatioF()));
    options_->setProperty("vesk.symbol", QStringLiteral("chevron.down"));
    options_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    options_->setIconSize(QSize(9, 9));
    options_->setFixedSize(30, 34);
    options_->setAccessibleName(tr("Screenshot options"));
    row->addWidget(options_);
    // paintEvent walks the same two segments to draw their rings, so the two lists change
    // together.
    for (QWidget* segment : std::initializer_list<QWidget*>{main_, options_}) FocusRing::drawnByControl(segment);

    refresh();
}

QString ScreenshotButtonGroup::menuItemText(const QString& title, const QString& keys)
{
    return title + QStringLiteral("     ") + keys;
}

// Works because menuItemText puts the title first and both sides go through PlainText::label. The
// first match in menu order wins: the title "Capture" would find the "Capture area" entry.
QAction* ScreenshotButtonGroup::option(const QString& title) const
{
    for (QAction* action : options_->pullDownMenu()->actions()) {
        if (!action->isSeparator() && action->text().startsWith(PlainText::label(title))) return action;
    }
    return nullptr;
}

void ScreenshotButtonGroup::refresh()
{
    main_->setToolTip(tr("Capture an area · ") + shortcuts_.label(CaptureAction::area));

    QMenu* menu = options_->pullDownMenu();
    // Deletes the actions the menu owns together with their connections, so handlers do not pile
    // up over rebuilds. A pointer got earlier from option() is dangling afterwards.
    menu->clear();
    const auto item = [&](const QString& title, std::optional<CaptureAction> keys, std::function<void()> action) {
        QAction* entry = menu->addAction(PlainText::label(keys ? menuItemText(title, shortcuts_.label(*keys)) : title));
        connect(entry, &QAction::triggered, this, std::move(action));
    };
    // The returned closures hold the mode or axis by value, as they run long after this call has
    // ended.
    const auto capture = [](CaptureMode mode) { return [mode] { CaptureController::shared().run(mode); }; };
    const auto scrolling = [](ScrollAxis axis) { return [axis] { ScrollingCapture::shared().start(axis, false); }; };
    item(tr("All-in-one capture"), CaptureAction::allInOne, [] { UnifiedCaptureController::shared().toggle(); });
    item(tr("Capture area"), CaptureAction::area, capture(CaptureMode::area));
    item(tr("Freeze & capture area"), CaptureAction::frozenArea, capture(CaptureMode::frozenArea));
    item(tr("Capture window"), CaptureAction::window, capture(CaptureMode::window));
    item(tr("Capture display"), CaptureAction::display, capture(CaptureMode::display));
    menu->addSeparator();
    item(tr("Scrolling capture"), CaptureAction::scroll, scrolling(ScrollAxis::vertical));
    item(tr("Horizontal scrolling"), CaptureAction::scrollHorizontal, scrolling(ScrollAxis::horizontal));
    // Without a capture action the entry shows its title alone.
    item(tr("Repeat last area"), std::nullopt, capture(CaptureMode::repeatArea));
}

// Qt paints a parent before its children, so what is drawn here shows through the transparent
// segments.
void ScreenshotButtonGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set on the painter before anything is drawn, so plate and rings fade together.
    if (!isEnabled()) painter.setOpacity(0.4);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(plate, Theme::mint());
    // Under the transparent segments, in their ink.
    for (QWidget* segment : std::initializer_list<QWidget*>{main_, options_}) {
        // geometry() is in the group's own coordinates, the ones this painter uses, so no mapping
        // is needed.
        if (FocusRing::shown(segment)) FocusRing::paint(&painter, segment, QRectF(segment->geometry()), 8, Theme::ink());
    }
}

} // namespace vesk
