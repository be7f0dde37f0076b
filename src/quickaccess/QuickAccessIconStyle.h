#pragma once

#include "ui/HoverFadeStyle.h"

namespace vesk {

// The small symbol buttons of the recent-captures panel's header: a 24-point square that fills with the
// hover colour while the pointer is over it or it is pressed, and fades to 35% when disabled.
class QuickAccessIconStyle : public HoverFadeStyle {
    Q_OBJECT
public:
    static constexpr int side = 24;

    // Gives the button this look and its 24-point size; the style lives as long as the button.
    static QuickAccessIconStyle* apply(QAbstractButton* button);

    // The opacity the button is drawn at.
    static qreal opacity(bool enabled) { return enabled ? 1.0 : 0.35; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    explicit QuickAccessIconStyle(QAbstractButton* button);
};

} // namespace vesk
