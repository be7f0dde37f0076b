/*
 * Turns a text box style into a Qt font and into JSON and back. Each enum value doubles as an
 * index into a list of names: writing looks the name up by position, and reading turns the
 * position found back into the enum. Reading starts from a default style and overwrites it key by
 * key, so a partial object still gives a complete style.
 */
#include "editor/document/AnnotationTextStyle.h"

#include "editor/document/EditorFonts.h"

namespace vesk {

namespace {

// The enum's number is the list index, so a list needs one name per case in declaration order.
// TextWeight::semibold is 2 and picks names[2], "semibold".
template<typename E>
Json::Ordered nameOf(E value, const QList<QString>& names)
{
    return Json::text(names.at(static_cast<int>(value)));
}

// Keeps the default when the key is missing (or null); a present name must be one of the list.
template<typename E>
void readName(const Json::Ordered& object, const char* key, const QList<QString>& names, E& value)
{
    const Json::Ordered* present = Json::presentMember(object, key);
    if (!present) return;
    // The match is exact and case-sensitive: "bold" is found at 3 and becomes TextWeight::bold,
    // while "Bold" gives -1 and is refused.
    const qsizetype index = names.indexOf(Json::string(*present, key));
    if (index < 0) Json::throwWrongType(key, "one of the listed style names");
    value = static_cast<E>(index);
}

void readFlag(const Json::Ordered& object, const char* key, bool& value)
{
    if (const Json::Ordered* present = Json::presentMember(object, key)) value = Json::boolean(*present, key);
}

} // namespace

// The order must follow TextTypeface. The names are also the stored form, so renaming one makes
// styles saved under the old name unreadable.
const QList<QString>& AnnotationTextStyle::typefaceNames()
{
    static const QList<QString> names{QStringLiteral("system"), QStringLiteral("rounded"), QStringLiteral("serif"), QStringLiteral("mono")};
    return names;
}

const QList<QString>& AnnotationTextStyle::weightNames()
{
    static const QList<QString> names{QStringLiteral("regular"), QStringLiteral("medium"), QStringLiteral("semibold"), QStringLiteral("bold")};
    return names;
}

const QList<QString>& AnnotationTextStyle::alignmentNames()
{
    static const QList<QString> names{QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
    return names;
}

const QList<QString>& AnnotationTextStyle::appearanceNames()
{
    static const QList<QString> names{QStringLiteral("plain"), QStringLiteral("marker"), QStringLiteral("light"), QStringLiteral("dark"),
                                      QStringLiteral("accent"), QStringLiteral("outline"), QStringLiteral("shadow")};
    return names;
}

QFont AnnotationTextStyle::font(double size) const
{
    // Indexed by TextWeight, so the order must stay regular, medium, semibold, bold.
    static const QFont::Weight weights[] = {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold};
    const QFont::Weight fontWeight = weights[static_cast<int>(weight)];
    // No rounded face is installed, so "rounded" keeps the plain system face.
    QFont font = typeface == TextTypeface::mono    ? EditorFonts::monospaced(size, fontWeight)
                 : typeface == TextTypeface::serif ? EditorFonts::serif(size, fontWeight)
                                                   : EditorFonts::system(size, fontWeight);
    // Without an italic face the font stays upright, while the style keeps its italic flag and
    // still writes it to JSON.
    if (italic && EditorFonts::hasItalicFace(font)) font.setItalic(true);
    return font;
}

Json::Ordered AnnotationTextStyle::toJson() const
{
    Json::Ordered object;
    object["typeface"] = nameOf(typeface, typefaceNames());
    object["weight"] = nameOf(weight, weightNames());
    object["italic"] = italic;
    object["underline"] = underline;
    object["alignment"] = nameOf(alignment, alignmentNames());
    object["appearance"] = nameOf(appearance, appearanceNames());
    return object;
}

AnnotationTextStyle AnnotationTextStyle::fromJson(const Json::Ordered& object)
{
    Json::object(object, "textStyle");
    // Starts from the member defaults, which the read helpers leave alone for a missing key. An
    // object holding just "weight": "bold" gives a bold, left-aligned, plain system style.
    AnnotationTextStyle style;
    readName(object, "typeface", typefaceNames(), style.typeface);
    readName(object, "weight", weightNames(), style.weight);
    readFlag(object, "italic", style.italic);
    readFlag(object, "underline", style.underline);
    readName(object, "alignment", alignmentNames(), style.alignment);
    readName(object, "appearance", appearanceNames(), style.appearance);
    return style;
}

} // namespace vesk
