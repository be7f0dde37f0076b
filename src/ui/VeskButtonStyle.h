#pragma once

#include "ui/ColorScheme.h"

#include "ui/HoverFadeStyle.h"

class QPushButton;

namespace vesk {

// The push button of Vesk's windows in one of three looks: a filled primary button, a framed secondary
// button and a borderless quiet button. Follows hovering (with a short fade) and pressing, and dims the
// whole button when it is disabled. A button whose "destructive" property is true takes red text.
class VeskButtonStyle : public HoverFadeStyle {
    Q_OBJECT
public:
    enum class Kind { primary, secondary, quiet };

    // Gives the button this look; the style lives as long as the button.
    static VeskButtonStyle* apply(QAbstractButton* button, Kind kind);
    // A new push button with this look.
    static QPushButton* button(const QString& text, Kind kind, QWidget* parent);

    // The fill of a button of this kind.
    static QColor background(Kind kind, bool pressed, bool hovering, ColorScheme scheme, const QColor& foreground);

    // Hover fades are skipped when the desktop asks for less motion.
    static bool reduceMotion();

    Kind kind() const { return kind_; }

    // Paints a label (icon and text, centred) in the given colour; shared with the editor's buttons.
    static void drawLabel(QPainter* painter, const QRect& rect, const QAbstractButton* button, const QColor& colour);
    // The room a label takes with the given side insets and height.
    static QSize labelSize(const QAbstractButton* button, int inset, int height);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

private:
    VeskButtonStyle(QAbstractButton* button, Kind kind);
    void paint(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    Kind kind_;
};

} // namespace vesk
