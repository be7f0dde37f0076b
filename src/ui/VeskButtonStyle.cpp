/*
 * Draws push buttons and tool buttons in three looks through a style tied to one button. apply()
 * creates the style, attaches it and fixes the button's font and height. Qt then asks
 * sizeFromContents() for the room needed and calls a draw function, which passes this button to
 * paint() and leaves other elements and widgets to the base style. paint() blends the resting and
 * hovered fills by the current hover amount, then adds the outline, label and focus ring.
 * Measuring and drawing share the icon size and gap, so the label fits the room reserved for it.
 */
#include "ui/VeskButtonStyle.h"

#include "platform/DesktopAppearance.h"
#include "platform/Platform.h"
#include "ui/FocusRing.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>

namespace vesk {

namespace {

constexpr int iconSize = 14;
constexpr int iconGap = 6;

// Multiplies the opacity the colour already has, where Theme::withAlpha() replaces it: a colour at
// 0.5 scaled by 0.12 ends at 0.06.
QColor scaledAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

// Halfway from transparent black to a red channel of 0.95 at alpha 0.045, alpha is 0.0225 and red
// is 0.95 × 0.045 × 0.5 / 0.0225 = 0.95. Blending the channels directly would give 0.475, a darker
// tint.
QColor mix(const QColor& from, const QColor& to, qreal amount)
{
    const auto channel = [amount](float a, float b) { return a + (b - a) * float(amount); };
    // Premultiplied so that a fade from transparent does not pass through black.
    const float alpha = channel(from.alphaF(), to.alphaF());
    // Returns early because the channels are divided by this alpha below.
    if (alpha <= 0) return QColor(0, 0, 0, 0);
    const auto premultiplied = [&](float a, float aAlpha, float b, float bAlpha) {
        return channel(a * aAlpha, b * bAlpha) / alpha;
    };
    return QColor::fromRgbF(premultiplied(from.redF(), from.alphaF(), to.redF(), to.alphaF()),
                            premultiplied(from.greenF(), from.alphaF(), to.greenF(), to.alphaF()),
                            premultiplied(from.blueF(), from.alphaF(), to.blueF(), to.alphaF()), alpha);
}

} // namespace

VeskButtonStyle::VeskButtonStyle(QAbstractButton* button, Kind kind)
    : HoverFadeStyle(button)
    , kind_(kind)
{
}

QPushButton* VeskButtonStyle::button(const QString& text, Kind kind, QWidget* parent)
{
    auto* made = new QPushButton(text, parent);
    apply(made, kind);
    return made;
}

VeskButtonStyle* VeskButtonStyle::apply(QAbstractButton* button, Kind kind)
{
    auto* style = new VeskButtonStyle(button, kind);
    style->attach();
    FocusRing::drawnByControl(button);
    QFont font = button->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    button->setFont(font);
    // The same 32 that sizeFromContents() reports; the two must change together.
    button->setFixedHeight(32);
    return style;
}

// Pressed outranks hovering. A primary button shows its state by thinning the mint, the others by
// laying a little foreground over what is behind them. A quiet button at rest has no fill at all.
QColor VeskButtonStyle::background(Kind kind, bool pressed, bool hovering, ColorScheme scheme, const QColor& foreground)
{
    if (kind == Kind::primary) {
        return scaledAlpha(Theme::mint(), pressed ? 0.72 : hovering ? 0.88 : 1.0);
    }
    if (pressed) return scaledAlpha(foreground, 0.12);
    if (hovering) return Theme::hover(scheme);
    return kind == Kind::secondary ? Theme::card(scheme) : QColor(0, 0, 0, 0);
}

bool VeskButtonStyle::reduceMotion()
{
    return Platform::desktopAppearance().prefersReducedMotion();
}

void VeskButtonStyle::drawLabel(QPainter* painter, const QRect& rect, const QAbstractButton* button, const QColor& colour)
{
    // "&&" is a written "&"; a lone "&" marks a mnemonic, which these buttons do not underline.
    const QString text = button->text();
    // Measured with the same mnemonic flag as the drawing below, so "&Save" takes the width of
    // "Save".
    const int textWidth = painter->fontMetrics().size(Qt::TextHideMnemonic, text).width();
    const bool hasIcon = !button->icon().isNull();
    const int width = textWidth + (hasIcon ? iconSize + (text.isEmpty() ? 0 : iconGap) : 0);
    // QRect::center() rounds down, hence the 1: in a rectangle from 0 that is 100 wide it gives
    // 49. A label 60 wide then starts at 50 - 30 = 20 and leaves 20 on the right.
    int x = rect.center().x() + 1 - width / 2;
    if (hasIcon) {
        QPixmap icon = button->icon().pixmap(QSize(iconSize, iconSize), painter->device()->devicePixelRatioF());
        // The icon arrives in a colour of its own. Refilling it through its alpha makes it match
        // the text, as on a destructive button or on mint.
        QPainter tint(&icon);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(icon.rect(), colour);
        tint.end();
        painter->drawPixmap(QRect(x, rect.center().y() + 1 - iconSize / 2, iconSize, iconSize), icon);
        x += iconSize + iconGap;
    }
    painter->setPen(colour);
    painter->drawText(QRect(x, rect.top(), textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic, text);
}

// Repeats the width sum of drawLabel(), so a change to one belongs in both. Text 40 wide with an
// icon and insets of 12 gives 14 + 6 + 40 + 24 = 84; an icon alone gives 14 + 24 = 38.
QSize VeskButtonStyle::labelSize(const QAbstractButton* button, int inset, int height)
{
    const QString text = button->text();
    const bool hasIcon = !button->icon().isNull();
    const int width = button->fontMetrics().size(Qt::TextHideMnemonic, text).width()
        + (hasIcon ? iconSize + (text.isEmpty() ? 0 : iconGap) : 0);
    return QSize(width + 2 * inset, height);
}

void VeskButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element != CE_PushButton || widget != button_) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    paint(option, painter, widget);
}

void VeskButtonStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* painter, const QWidget* widget) const
{
    // A pull-down (a tool button with its menu) takes the same look; its menu opens on press.
    if (control != CC_ToolButton || widget != button_) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    paint(option, painter, widget);
}

void VeskButtonStyle::paint(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const ColorScheme scheme = Theme::schemeOf(widget);
    // Read from the active group even when the button is disabled. The painter's opacity already
    // dims everything, and the disabled text colour of Theme::palette(), itself at 0.4, would end
    // at 0.16.
    const QColor foreground = widget->palette().color(QPalette::Active, QPalette::WindowText);
    const bool pressed = option->state & State_Sunken;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option->state & State_Enabled)) painter->setOpacity(0.4);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(option->rect), 8, 8);
    const QColor rest = background(kind_, false, false, scheme, foreground);
    // A press shows at once, without a fade. Otherwise a hover amount of 0 gives the resting fill
    // and 1 the hovered one.
    const QColor fill = pressed ? background(kind_, true, hovering(), scheme, foreground)
                                : mix(rest, background(kind_, false, true, scheme, foreground), hoverAmount());
    painter->fillPath(shape, fill);
    if (kind_ != Kind::quiet) {
        QPainterPath outline;
        // The pen is 0.5 wide and centred on its path, so moving the path in by 0.25 puts the
        // stroke's outer edge on the button's edge. The radius shrinks by the same 0.25.
        outline.addRoundedRect(QRectF(option->rect).adjusted(0.25, 0.25, -0.25, -0.25), 7.75, 7.75);
        painter->strokePath(outline, QPen(Theme::border(scheme), 0.5));
    }
    const bool destructive = widget->property("destructive").toBool();
    // Destructive comes first, so it overrides the ink of a primary button too.
    const QColor text = destructive ? Theme::destructive(scheme) : kind_ == Kind::primary ? Theme::ink() : foreground;
    drawLabel(painter, option->rect.adjusted(12, 0, -12, 0), button_, text);
    // Ends the dimming before the focus ring is drawn, which therefore keeps its full strength.
    painter->restore();
    // The accent ring would vanish on the mint of a primary button: it takes the label's ink there.
    if (FocusRing::shown(widget)) FocusRing::paint(painter, widget, QRectF(option->rect), 8, kind_ == Kind::primary ? Theme::ink() : QColor());
}

QSize VeskButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const
{
    // The size Qt passes in is ignored; the button's text and icon decide. The inset of 12 matches
    // the one paint() takes off each side.
    if ((type == CT_PushButton || type == CT_ToolButton) && widget == button_) return labelSize(button_, 12, 32);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}


} // namespace vesk
