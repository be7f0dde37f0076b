#pragma once

#include "ui/ColorScheme.h"

#include "ui/HoverFadeStyle.h"

namespace vesk {

// The look of the editor's tool and option buttons: the label in the accent colour when selected, else in
// the text colour at 0.78; behind it a rounded rectangle (radius 9) tinted with the accent when selected,
// else darkened while pressed or with the hover fill while hovered (fading in 0.12 s unless less motion is
// asked for). A disabled button is drawn at 0.35 opacity. No padding or frame: the caller sizes the button.
class MarkupButtonStyle : public HoverFadeStyle {
    Q_OBJECT
public:
    // Gives the button this look; the style lives as long as the button.
    static MarkupButtonStyle* apply(QAbstractButton* button, bool selected = false);
    // The style a button was given, if any.
    static MarkupButtonStyle* of(const QAbstractButton* button);

    void setSelected(bool selected);
    bool selected() const { return selected_; }

    // `primary` is the text colour the label would take unselected.
    static QColor foreground(bool selected, ColorScheme scheme, const QColor& primary);
    static QColor background(bool selected, bool pressed, bool hovering, ColorScheme scheme, const QColor& primary);
    static qreal opacity(bool enabled) { return enabled ? 1.0 : 0.35; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

private:
    MarkupButtonStyle(QAbstractButton* button, bool selected);
    void paint(QPainter* painter, const QRect& rect, bool enabled, bool pressed) const;

    bool selected_;
};

} // namespace vesk
