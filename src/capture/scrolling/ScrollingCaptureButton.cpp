/*
 * Builds a sidebar row from two child buttons and paints one hover plate behind both. The
 * constructor wires the main button and four menu actions to the shared ScrollingCapture; they
 * differ in axis and in whether scrolling is automatic. Enter and leave events set a flag and ask
 * for a repaint, and paintEvent draws from that flag. The chevron is a rendered pixmap, so it is
 * made at construction and again when the palette changes.
 */
#include "capture/scrolling/ScrollingCaptureButton.h"

#include "capture/scrolling/ScrollingCapture.h"
#include "ui/PullDownButton.h"
#include "ui/SidebarButtonStyle.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace vesk {

ScrollingCaptureButton::ScrollingCaptureButton(QWidget* parent)
    : QWidget(parent)
    , main_(new QPushButton(tr("Scrolling capture"), this))
    , options_(new PullDownButton({}, this))
{
    setObjectName(QStringLiteral("scrollingCapture"));
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    main_->setObjectName(QStringLiteral("scrollingCaptureMain"));
    Symbols::apply(main_, QStringLiteral("rectangle.expand.vertical"));
    SidebarButtonStyle::apply(main_);
    // The whole row, chevron included, shows the hover: the row button leaves it to this widget.
    main_->setAttribute(Qt::WA_Hover, false);
    main_->setToolTip(tr("Capture a vertically scrolling area"));
    main_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The result of start is ignored: when a capture is refused it returns false and the click
    // changes nothing.
    connect(main_, &QPushButton::clicked, this, [] { ScrollingCapture::shared().start(ScrollAxis::vertical, false); });
    row->addWidget(main_);

    options_->setObjectName(QStringLiteral("scrollingCaptureOptions"));
    options_->setIndicatorShown(false);
    options_->setAutoRaise(true);
    options_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    options_->setIconSize(QSize(9, 9));
    options_->setFixedSize(24, 35);
    options_->setAccessibleName(tr("Scrolling capture options"));
    options_->setToolTip(tr("Choose manual or automatic scrolling"));
    row->addWidget(options_);

    QMenu* menu = options_->pullDownMenu();
    // Adds one menu entry. The inner lambda copies axis and automatic, because it runs long after
    // the constructor's locals are gone.
    const auto item = [&](const QString& title, ScrollAxis axis, bool automatic) {
        connect(menu->addAction(title), &QAction::triggered, this,
                [axis, automatic] { ScrollingCapture::shared().start(axis, automatic); });
    };
    item(tr("Vertical scrolling"), ScrollAxis::vertical, false);
    item(tr("Horizontal scrolling"), ScrollAxis::horizontal, false);
    menu->addSeparator();
    item(tr("Automatic vertical scrolling"), ScrollAxis::vertical, true);
    item(tr("Automatic horizontal scrolling"), ScrollAxis::horizontal, true);
    tint();
}

// The ink colour is baked into the pixmap, so a new palette has no effect on the chevron until
// this runs again. The device pixel ratio is passed along with the size of 9 for the same
// rendering.
void ScrollingCaptureButton::tint()
{
    const QColor ink = Theme::withAlpha(palette().color(QPalette::WindowText), 0.85);
    options_->setIcon(Symbols::pixmap(QStringLiteral("chevron.down"), 9, ink, devicePixelRatioF()));
    options_->setProperty("vesk.symbol", QStringLiteral("chevron.down"));
}

void ScrollingCaptureButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hovering_ = true;
    update();
}

void ScrollingCaptureButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovering_ = false;
    update();
}

void ScrollingCaptureButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) tint();
}

void ScrollingCaptureButton::paintEvent(QPaintEvent*)
{
    // Without hover nothing is painted, so the sidebar's own background shows through.
    if (!hovering_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The plate covers the full widget rectangle, so it lies under the main button and the chevron
    // alike.
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(plate, Theme::hover(Theme::schemeOf(this)));
}

} // namespace vesk
