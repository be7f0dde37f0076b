/*
 * Draws an on/off switch whose look follows one number, position_, from 0 to 1. A change of the
 * check state, by click or by setChecked, arrives through toggled and either starts the slide or
 * sets the end position at once. The animation writes position_ and asks for a repaint, and
 * paintEvent derives both the knob's place and the track's colour from it.
 */
#include "ui/Switch.h"

#include "ui/FocusRing.h"
#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vesk {

namespace {
constexpr int switchTrackWidth = 32;
constexpr int switchTrackHeight = 18;
}

Switch::Switch(QWidget* parent)
    : QAbstractButton(parent)
    , slide_(new QVariantAnimation(this))
{
    setCheckable(true);
    FocusRing::drawnByControl(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_->setDuration(120);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A slide still running would go on writing position_ and override the end position set
        // below.
        slide_->stop();
        // A value shown by a refresh of a hidden view, or with less motion asked for, takes no slide.
        if (VeskButtonStyle::reduceMotion() || !isVisible()) {
            position_ = on ? 1 : 0;
            update();
            return;
        }
        // Starts from where the knob is, so a switch flipped back at 0.6 runs from 0.6 to 0
        // without a jump.
        slide_->setStartValue(position_);
        slide_->setEndValue(on ? 1.0 : 0.0);
        slide_->start();
    });
}

QSize Switch::sizeHint() const
{
    // Room around the track for the focus ring.
    return QSize(switchTrackWidth + 6, switchTrackHeight + 6);
}

bool Switch::hitButton(const QPoint& position) const
{
    // The margin around the track also takes clicks, which makes the target 38 by 24 at the hinted
    // size.
    return rect().contains(position);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    const ColorScheme scheme = Theme::schemeOf(this);
    // Centred in the widget, so the track keeps its size if a layout gives more room.
    const QRectF track(QRectF(rect()).center() - QPointF(switchTrackWidth / 2.0, switchTrackHeight / 2.0), QSizeF(switchTrackWidth, switchTrackHeight));
    QPainterPath shape;
    shape.addRoundedRect(track, switchTrackHeight / 2.0, switchTrackHeight / 2.0);
    QColor off = Theme::border(scheme);
    QColor on = Theme::accent(scheme);
    // Alpha is blended along with the colour channels, since the border colour may be translucent.
    const auto mixed = [&](float a, float b) { return a + (b - a) * float(position_); };
    painter.fillPath(shape, QColor::fromRgbF(mixed(off.redF(), on.redF()), mixed(off.greenF(), on.greenF()),
                                             mixed(off.blueF(), on.blueF()), mixed(off.alphaF(), on.alphaF())));
    // The knob is 18 - 4 = 14 wide and travels 32 - 4 - 14 = 14: its left edge goes from 2 to 16
    // inside the track, leaving a gap of 2 at either end.
    const qreal knob = switchTrackHeight - 4;
    const QRectF knobRect(track.left() + 2 + position_ * (switchTrackWidth - 4 - knob), track.top() + 2, knob, knob);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    if (FocusRing::shown(this)) {
        // Reaches 3 beyond the track on each side, the room sizeHint adds.
        const QRectF around = track.adjusted(-3, -3, 3, 3);
        FocusRing::paint(&painter, this, around, around.height() / 2);
    }
}

} // namespace vesk
