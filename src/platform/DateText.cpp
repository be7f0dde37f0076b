#include "platform/DateText.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace vesk {

namespace {

using Format = std::unique_ptr<UDateFormat, decltype(&udat_close)>;

// A locale's best format for an ICU skeleton ("MMMd": abbreviated month and day), ICU naming locales as
// QLocale does ("de_DE"); none when ICU has nothing for it. Making one costs about a millisecond, and a
// scrolling grid of cards asks for dates all the time, so each thread keeps the formats it made.
UDateFormat* bestFormat(const QByteArray& locale, const std::u16string& skeleton)
{
    thread_local std::map<std::pair<std::string, std::u16string>, Format> formats;
    const std::pair<std::string, std::u16string> key{locale.toStdString(), skeleton};
    const auto found = formats.find(key);
    if (found != formats.end()) return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(udatpg_open(locale.constData(), &status),
                                                                                  &udatpg_close);
    std::array<UChar, 64> pattern{};
    int32_t length = 0;
    if (U_SUCCESS(status)) {
        length = udatpg_getBestPattern(generator.get(), skeleton.data(), int32_t(skeleton.size()), pattern.data(),
                                       int32_t(pattern.size()), &status);
    }
    Format format(nullptr, &udat_close);
    if (U_SUCCESS(status)) {
        format.reset(udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), nullptr, 0, pattern.data(), length, &status));
    }
    if (U_FAILURE(status)) format.reset();
    return formats.emplace(key, std::move(format)).first->second.get();
}

// The time in the skeleton's format; Qt's own pattern where ICU has nothing for the locale.
QString formatted(const QDateTime& time, const QLocale& locale, const std::u16string& skeleton, const QString& fallback)
{
    UDateFormat* format = bestFormat(locale.name().toLatin1(), skeleton);
    std::array<UChar, 64> text{};
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    if (format) {
        written = udat_format(format, UDate(time.toMSecsSinceEpoch()), text.data(), int32_t(text.size()), nullptr, &status);
    }
    if (!format || U_FAILURE(status)) return locale.toString(time.date(), fallback);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), written);
}

} // namespace

QString DateText::monthAndDay(const QDateTime& time, const QLocale& locale)
{
    // Without ICU's data for the locale, Qt's own short month name and day still say the date.
    return formatted(time, locale, u"MMMd", QStringLiteral("MMM d"));
}

QString DateText::shortDate(const QDateTime& time, const QDateTime& now, const QLocale& locale)
{
    if (time.toLocalTime().date().year() == now.toLocalTime().date().year()) return monthAndDay(time, locale);
    return formatted(time, locale, u"yMMMd", QStringLiteral("MMM d, yyyy"));
}

} // namespace vesk
