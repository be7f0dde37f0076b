/*
 * Checks, compares and converts saved looks. validate() joins the name helpers, the known
 * backgrounds and the size range into one verdict and throws the same sentence whichever rule
 * failed. toJson() and fromJson() mirror each other key by key; neither calls validate(), so a
 * style read from JSON follows the rules only once its reader has validated it.
 */
#include "styles/SavedCaptureStyle.h"

#include "library/CapturePresentation.h"
#include "library/Graphemes.h"
#include "library/UuidText.h"
#include "library/VeskError.h"

#include <cmath>

namespace vesk {

namespace {

// White space and line breaks: the separators, U+000A to U+000D and U+0085. A tab is not among them.
bool blank(char32_t scalar)
{
    // Unicode files U+000A to U+000D and U+0085 under control characters, not separators, so the
    // category test alone would miss them.
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Separator_Space || category == QChar::Separator_Line || category == QChar::Separator_Paragraph
        || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85;
}

// Both ends are allowed: 0 and 500 pass, while -1, 500.5 and NaN fail.
bool withinSize(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 500;
}

} // namespace

QString SavedCaptureStyle::invalidSentence()
{
    return QStringLiteral("This saved style is invalid. Your existing styles have not been changed.");
}

QString SavedCaptureStyle::trimmed(const QString& name)
{
    // Two indexes close in on the text: " Ab " has 4 scalars, first stops at 1 and last at 3,
    // leaving 2. A name of blanks only makes them meet and gives an empty string.
    const QList<uint> scalars = name.toUcs4();
    qsizetype first = 0;
    qsizetype last = scalars.size();
    while (first < last && blank(scalars[first])) ++first;
    while (last > first && blank(scalars[last - 1])) --last;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData() + first), last - first);
}

bool SavedCaptureStyle::hasControlCharacter(const QString& name)
{
    for (const uint scalar : name.toUcs4()) {
        const QChar::Category category = QChar::category(char32_t(scalar));
        if (category == QChar::Other_Control || category == QChar::Other_Format) return true;
    }
    return false;
}

bool SavedCaptureStyle::sameName(const QString& a, const QString& b)
{
    // Decomposing first splits "é" into "e" and a combining accent, which the loop then drops, so
    // "É" equals "e". Letters without a decomposition, such as "ø", stay distinct from their plain
    // look-alikes.
    const auto folded = [](const QString& text) {
        QString bare;
        for (const uint scalar : text.normalized(QString::NormalizationForm_D).toUcs4()) {
            if (QChar::category(char32_t(scalar)) == QChar::Mark_NonSpacing) continue;
            bare += QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalar), 1);
        }
        return bare.toCaseFolded();
    };
    return folded(a) == folded(b);
}

void SavedCaptureStyle::validate() const
{
    // Trimming serves only the emptiness test; length and control characters are judged on the
    // name as stored, so 60 letters and a trailing space count as 61 and fail. The last comparison
    // works both ways: a picture without "Custom image" is as invalid as the reverse.
    const bool valid = !trimmed(name).isEmpty() && Graphemes::count(name) <= longestName && !hasControlCharacter(name)
                    && CapturePresentation::backgrounds().contains(background) && withinSize(padding) && withinSize(radius)
                    && imageID.has_value() == (background == QLatin1String("Custom image"));
    if (!valid) throw VeskError(invalidSentence());
}

Json::Sorted SavedCaptureStyle::toJson() const
{
    Json::Sorted object{{"id", uuidText(id).toStdString()},
                        {"name", name.toStdString()},
                        {"background", background.toStdString()},
                        {"padding", padding},
                        {"radius", radius},
                        {"shadow", shadow}};
    if (imageID) object["imageID"] = uuidText(*imageID).toStdString();
    return object;
}

SavedCaptureStyle SavedCaptureStyle::fromJson(const Json::Sorted& object)
{
    SavedCaptureStyle style;
    style.id = Json::uuidAt(object, "id");
    style.name = Json::stringAt(object, "name");
    style.background = Json::stringAt(object, "background");
    style.padding = Json::numberAt(object, "padding");
    style.radius = Json::numberAt(object, "radius");
    style.shadow = Json::booleanAt(object, "shadow");
    // A null counts as no picture, just like a missing key, although toJson() leaves the key out
    // instead of writing null.
    if (Json::has(object, "imageID") && !object.at("imageID").is_null()) style.imageID = Json::uuidAt(object, "imageID");
    return style;
}

QString SavedCaptureStyle::pictureFileName(const QUuid& imageID)
{
    return uuidText(imageID) + QStringLiteral(".png");
}

} // namespace vesk
