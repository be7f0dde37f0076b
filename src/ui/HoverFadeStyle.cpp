/*
 * Turns the button's hover events into an amount between 0 and 1 and repaints the button as it
 * changes. Nothing happens until attach is called after construction.
 */
#include "ui/HoverFadeStyle.h"

#include "ui/VeskButtonStyle.h"

#include <QAbstractButton>
#include <QEvent>
#include <QStyleFactory>
#include <QVariantAnimation>

namespace vesk {

HoverFadeStyle::HoverFadeStyle(QAbstractButton* button)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , button_(button)
    , fade_(new QVariantAnimation(this))
{
    fade_->setDuration(120);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount_ = value.toReal();
        button_->update();
    });
}

void HoverFadeStyle::attach()
{
    // setStyle does not take ownership; as a child, the style is deleted with the button.
    setParent(button_);
    button_->setStyle(this);
    button_->setAttribute(Qt::WA_Hover);
    button_->installEventFilter(this);
}

bool HoverFadeStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == button_ && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
        hovering_ = event->type() == QEvent::HoverEnter;
        const qreal target = hovering_ ? 1 : 0;
        // Stopped in both cases, or a running fade would overwrite an amount set at once.
        fade_->stop();
        if (VeskButtonStyle::reduceMotion()) {
            hoverAmount_ = target;
            button_->update();
        } else {
            // Starts from the current amount: leaving at 0.4 fades from 0.4 to 0 without a jump.
            fade_->setStartValue(hoverAmount_);
            fade_->setEndValue(target);
            fade_->start();
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace vesk
