#include "platform/DateText.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

namespace vesk {

namespace {

// ICU names locales with underscores ("de_DE"), as QLocale does.
QByteArray icuLocale(const QLocale& locale)
{
    return locale.name().toLatin1();
}

} // namespace

QString DateText::monthAndDay(const QDateTime& time, const QLocale& locale)
{
    const QByteArray name = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(udatpg_open(name.constData(), &status),
                                                                                  &udatpg_close);
    std::array<UChar, 64> pattern{};
    const std::u16string skeleton = u"MMMd";
    int32_t length = 0;
    if (U_SUCCESS(status)) {
        length = udatpg_getBestPattern(generator.get(), skeleton.data(), int32_t(skeleton.size()), pattern.data(),
                                       int32_t(pattern.size()), &status);
    }
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(nullptr, &udat_close);
    if (U_SUCCESS(status)) {
        format.reset(udat_open(UDAT_PATTERN, UDAT_PATTERN, name.constData(), nullptr, 0, pattern.data(), length, &status));
    }
    std::array<UChar, 64> text{};
    int32_t written = 0;
    if (U_SUCCESS(status)) {
        written = udat_format(format.get(), UDate(time.toMSecsSinceEpoch()), text.data(), int32_t(text.size()), nullptr,
                              &status);
    }
    // Without ICU's data for the locale, Qt's own short month name and day still say the date.
    if (U_FAILURE(status)) return locale.toString(time.date(), QStringLiteral("MMM d"));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), written);
}

} // namespace vesk
