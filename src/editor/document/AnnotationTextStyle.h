#pragma once

#include "library/Json.h"

#include <QFont>
#include <QList>
#include <QString>

namespace vesk {

// The four vocabularies of a text box style; their text form is the case name.
enum class TextTypeface { system, rounded, serif, mono };
enum class TextWeight { regular, medium, semibold, bold };
enum class TextAlignment { left, center, right };
enum class TextAppearance { plain, marker, light, dark, accent, outline, shadow };

// The style of a text box. A text mark without a style, and every key missing from a stored style, take
// the defaults below.
struct AnnotationTextStyle {
    TextTypeface typeface = TextTypeface::system;
    TextWeight weight = TextWeight::semibold;
    bool italic = false;
    bool underline = false;
    TextAlignment alignment = TextAlignment::left;
    TextAppearance appearance = TextAppearance::plain;

    bool operator==(const AnnotationTextStyle&) const = default;

    // The font of the style at a point size.
    QFont font(double size) const;

    // Writes all six keys. Reads each key when present; a name outside its vocabulary refuses the style.
    Json::Ordered toJson() const;
    static AnnotationTextStyle fromJson(const Json::Ordered& object);

    static const QList<QString>& typefaceNames();
    static const QList<QString>& weightNames();
    static const QList<QString>& alignmentNames();
    static const QList<QString>& appearanceNames();
};

} // namespace vesk
