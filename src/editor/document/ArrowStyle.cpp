/*
 * Converts arrow styles to their text form and back, and from there to JSON. The names live in
 * rawValue alone, and fromRawValue searches by comparing the text with the name of each entry in
 * allCases, so a new style must be added to both before it can be read.
 */
#include "editor/document/ArrowStyle.h"

namespace vesk::ArrowStyles {

const QList<ArrowStyle>& allCases()
{
    static const QList<ArrowStyle> cases{ArrowStyle::open, ArrowStyle::solid, ArrowStyle::doubleEnded};
    return cases;
}

QString rawValue(ArrowStyle style)
{
    switch (style) {
    case ArrowStyle::open: return QStringLiteral("open");
    case ArrowStyle::solid: return QStringLiteral("solid");
    case ArrowStyle::doubleEnded: return QStringLiteral("doubleEnded");
    }
    return {};
}

std::optional<ArrowStyle> fromRawValue(const QString& text)
{
    for (ArrowStyle style : allCases()) {
        if (rawValue(style) == text) return style;
    }
    return std::nullopt;
}

Json::Ordered toJson(ArrowStyle style)
{
    return Json::text(rawValue(style));
}

ArrowStyle fromJson(const Json::Ordered& value, const char* key)
{
    const auto style = fromRawValue(Json::string(value, key));
    if (!style) Json::throwWrongType(key, "\"open\", \"solid\" or \"doubleEnded\"");
    return *style;
}

} // namespace vesk::ArrowStyles
