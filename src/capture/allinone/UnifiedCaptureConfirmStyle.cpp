/*
 * Writes a button's look as one style sheet, with colours from two functions, one for the text and
 * one for the plate. The sheet holds the normal, pressed and disabled rules together, so Qt
 * switches between them and apply() need not be called again when the state changes.
 */
#include "capture/allinone/UnifiedCaptureConfirmStyle.h"

#include "ui/Brand.h"
#include "ui/Theme.h"

#include <QPushButton>

namespace vesk {

namespace {

QString css(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF());
}

} // namespace

void UnifiedCaptureConfirmStyle::apply(QPushButton* button)
{
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background-color: %2; border: none; border-radius: 8px; padding: 0; }"
                       "QPushButton:pressed { background-color: %3; }"
                       "QPushButton:disabled { color: %4; background-color: %5; }")
            .arg(css(foreground(true)), css(background(true, false)), css(background(true, true)), css(foreground(false)),
                 css(background(false, false))));
}

QColor UnifiedCaptureConfirmStyle::foreground(bool enabled)
{
    return enabled ? Brand::ink() : Theme::withAlpha(Qt::white, 0.4);
}

QColor UnifiedCaptureConfirmStyle::background(bool enabled, bool pressed)
{
    // Disabled is decided first, so pressed makes no difference then.
    if (!enabled) return Theme::withAlpha(Qt::white, 0.07);
    return pressed ? Theme::withAlpha(Brand::mint(), 0.75) : Brand::mint();
}

} // namespace vesk
