#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>

#include <optional>

namespace vesk {

// How the words of a text mark are laid out and drawn: the font (its underline included), colour,
// alignment and the decorations of its appearance.
struct AnnotationTextAttributes {
    // Glyph outlines stroked over their fill; the width is a percentage of the font size.
    struct Outline {
        QColor color;
        double widthPercent = 0;
    };
    // A blurred copy of the words beneath them; the offset's y grows upwards.
    struct Shadow {
        QColor color;
        double blurRadius = 0;
        QPointF offset;
    };

    QFont font;
    QColor foreground;
    Qt::Alignment alignment = Qt::AlignLeft;
    // Horizontal slant of the glyphs for italic text in a face without an italic.
    double obliqueness = 0;
    std::optional<Outline> outline;
    std::optional<Shadow> shadow;
};

} // namespace vesk
