#include "platform/DateText.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace vesk {

namespace {

using Format = std::unique_ptr<UDateFormat, decltype(&udat_close)>;

// The "abbreviated month and day" format of a locale (ICU names locales as QLocale does, "de_DE"); none
// when ICU has nothing for it. Making one costs about a millisecond, and a scrolling grid of cards asks
// for dates all the time, so each thread keeps the formats it made.
UDateFormat* monthAndDayFormat(const QByteArray& locale)
{
    thread_local std::map<std::string, Format> formats;
    const auto found = formats.find(locale.toStdString());
    if (found != formats.end()) return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(udatpg_open(locale.constData(), &status),
                                                                                  &udatpg_close);
    std::array<UChar, 64> pattern{};
    const std::u16string skeleton = u"MMMd";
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
    return formats.emplace(locale.toStdString(), std::move(format)).first->second.get();
}

} // namespace

QString DateText::monthAndDay(const QDateTime& time, const QLocale& locale)
{
    UDateFormat* format = monthAndDayFormat(locale.name().toLatin1());
    std::array<UChar, 64> text{};
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    if (format) {
        written = udat_format(format, UDate(time.toMSecsSinceEpoch()), text.data(), int32_t(text.size()), nullptr, &status);
    }
    // Without ICU's data for the locale, Qt's own short month name and day still say the date.
    if (!format || U_FAILURE(status)) return locale.toString(time.date(), QStringLiteral("MMM d"));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), written);
}

} // namespace vesk
