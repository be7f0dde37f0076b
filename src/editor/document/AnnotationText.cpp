// Text box geometry of Annotation: font size, inner margin, box, attributes and refitting to the words.
#include "editor/document/Annotation.h"

#include "editor/document/AnnotationTextLayout.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double largestSide = 32000;

// A styled box has room for at least one font size between its margins. At font size 100 with a
// margin of 2 that is 104; at size 20 the floor of 48 applies.
double minimumWidth(const Annotation& mark)
{
    if (!mark.textStyle) return 200;
    return std::fmax(std::ceil(mark.fontSize() + 2 * mark.textInset()), 48);
}

double minimumHeight(const Annotation& mark)
{
    return mark.textStyle ? 20 : 60;
}

Qt::Alignment alignment(TextAlignment value)
{
    switch (value) {
    case TextAlignment::left:
        break;
    case TextAlignment::center:
        return Qt::AlignHCenter;
    case TextAlignment::right:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

// The height of the words laid out at a width, counting the last empty line.
double measuredHeight(const Annotation& mark, double widthLimit)
{
    QString words = mark.text;
    // A zero-width space gives the empty last line, or an empty text, something to be measured by.
    // It goes into a local copy, so the mark's own text stays as it is.
    if (words.isEmpty() || words.endsWith(QLatin1Char('\n'))) words.append(QChar(0x200B));
    return AnnotationTextLayout(words, mark.textAttributes(1), widthLimit).height();
}

} // namespace

// Text marks reuse the line width as a size: width 4 gives 20, and everything from 40 up gives
// 200. Non-finite widths are caught first because clamping would let a NaN through.
double Annotation::fontSize() const
{
    if (!std::isfinite(width)) return 40;
    return std::clamp(width * 5, textStyle ? 8.0 : 18.0, 200.0);
}

// The margin grows with the font: at size 40 a filled box gets 10 and an outline 4. Layout width,
// box height and drawing all subtract or add this same value.
double Annotation::textInset() const
{
    if (!textStyle) return 0;
    const double s = fontSize();
    switch (textStyle->appearance) {
    case TextAppearance::plain:
        return textStyle->italic ? std::ceil(0.2 * s) : 2;
    case TextAppearance::marker:
    case TextAppearance::light:
    case TextAppearance::dark:
    case TextAppearance::accent:
        return std::fmax(std::ceil(0.24 * s), 6);
    case TextAppearance::outline:
        return std::fmax(std::ceil(0.08 * s), 3);
    case TextAppearance::shadow:
        return std::fmax(std::ceil(0.2 * s), 5);
    }
    return 0;
}

// Undersized boxes grow right and down from the start point.
QRectF Annotation::textBounds() const
{
    const QRectF drawn = box();
    return QRectF(start.x(), start.y(), std::fmax(minimumWidth(*this), drawn.width()), std::fmax(minimumHeight(*this), drawn.height()));
}

// The scale enlarges the font and the shadow. The outline needs none, being a percentage of the
// font size.
AnnotationTextAttributes Annotation::textAttributes(double scale) const
{
    const AnnotationTextStyle style = textStyle.value_or(AnnotationTextStyle{});
    const double size = fontSize();
    AnnotationTextAttributes attributes;
    attributes.font = style.font(scale * size);
    attributes.font.setUnderline(style.underline);
    attributes.foreground = ink.color();
    attributes.alignment = alignment(style.alignment);
    // A face without an italic is slanted instead.
    if (style.italic && !attributes.font.italic()) attributes.obliqueness = 0.18;
    if (style.appearance == TextAppearance::outline) {
        attributes.outline = AnnotationTextAttributes::Outline{Qt::black, -4};
    } else if (style.appearance == TextAppearance::shadow) {
        // At font size 40 and scale 1 the blur is 4.8 and the shadow falls 2.8 below the words;
        // the minus sign means down here.
        attributes.shadow = AnnotationTextAttributes::Shadow{QColor::fromRgbF(0, 0, 0, 0.65f), scale * std::fmax(0.12 * size, 3),
                                                             QPointF(0, -scale * std::fmax(0.07 * size, 1))};
    }
    return attributes;
}

// Returns a changed copy with the same start point; only the text and the end differ.
Annotation Annotation::fittingText(const std::optional<QString>& newText, const std::optional<double>& boxWidth) const
{
    Annotation copy = *this;
    if (newText) copy.text = *newText;
    const double inset = copy.textInset();
    // The minimum is applied last, so it wins over a narrower request.
    const double boxW = std::fmax(std::fmin(boxWidth.value_or(textBounds().width()), largestSide), minimumWidth(copy));
    // The same inner width and attributes are used when drawing, so the words wrap there as they
    // were measured.
    const double measured = measuredHeight(copy, std::fmax(boxW - 2 * inset, 1));
    // A measured height of 47.3 with a margin of 2 gives 48 + 6 + 4 = 58.
    const double boxH = std::clamp(std::ceil(measured) + 6 + 2 * inset, minimumHeight(copy), largestSide);
    copy.end = QPointF(copy.start.x() + boxW, copy.start.y() + boxH);
    return copy;
}

} // namespace vesk
