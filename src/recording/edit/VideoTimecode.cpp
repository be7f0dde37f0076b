/*
 * Writes seconds as a timecode and reads typed ones back. string() rounds to whole milliseconds
 * before splitting them into fields; parse() splits at the colons, reads the last piece as
 * fractional seconds and the others as whole numbers, and adds them up from the right. Both keep
 * to values below 1e9 seconds.
 */
#include "recording/edit/VideoTimecode.h"

#include <QStringList>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace vesk {

namespace {

// Seconds read in the neutral locale whatever the user's locale is, so "12,5" never passes for 12.5.
std::optional<double> timecodeSeconds(const QString& piece)
{
    // strtod_l skips leading blanks by itself, which would let "1: 5" through.
    if (piece.isEmpty() || piece.front().isSpace()) return std::nullopt;
    static const locale_t neutral = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = piece.toUtf8();
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(bytes.constData(), &end, neutral);
    // Refuses text left over after the number, as well as values too large or too small for a
    // double.
    if (end != bytes.constData() + bytes.size() || errno == ERANGE) return std::nullopt;
    return value;
}

// A decimal integer with at most one sign and nothing else, that fits 64 bits.
std::optional<qint64> timecodeWhole(const QString& piece)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < piece.size() && (piece[at] == u'+' || piece[at] == u'-')) negative = piece[at++] == u'-';
    if (at == piece.size()) return std::nullopt;
    qint64 value = 0;
    for (; at < piece.size(); ++at) {
        const char16_t c = piece[at].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // Tested before multiplying, so the value cannot overflow. The lowest 64-bit integer is
        // refused as well, since its digits are gathered as a positive number.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

QString VideoTimecode::string(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 1e9) return QStringLiteral("00:00.000");
    // Rounding first carries into the larger fields: 59.9996 s becomes 60,000 ms and shows as
    // "01:00.000", not as 60 seconds.
    const qint64 ms = std::llround(seconds * 1000);
    const int milliseconds = int(ms % 1000);
    const int secs = int((ms / 1000) % 60);
    if (ms < 3'600'000) return QString::asprintf("%02d:%02d.%03d", int(ms / 60'000), secs, milliseconds);
    return QString::asprintf("%lld:%02d:%02d.%03d", ms / 3'600'000, int((ms / 60'000) % 60), secs, milliseconds);
}

std::optional<double> VideoTimecode::parse(const QString& text)
{
    const QStringList pieces = text.trimmed().split(u':', Qt::KeepEmptyParts);
    if (pieces.isEmpty() || pieces.size() > 3) return std::nullopt;
    const std::optional<double> seconds = timecodeSeconds(pieces.last());
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return std::nullopt;
    // Seconds standing alone may exceed a minute, so "75" is accepted and "1:75" is not.
    if (pieces.size() > 1 && *seconds >= 60) return std::nullopt;
    double total = *seconds;
    double multiplier = 60;
    // "1:02:03.5" adds 2 × 60 and then 1 × 3,600 to 3.5, giving 3,723.5.
    for (qsizetype i = pieces.size() - 2; i >= 0; --i) {
        const std::optional<qint64> whole = timecodeWhole(pieces[i]);
        if (!whole || *whole < 0) return std::nullopt;
        // Minutes are capped only when hours are given, so "90:00" reads as 5,400 seconds.
        if (pieces.size() == 3 && i == 1 && *whole > 59) return std::nullopt;
        total += multiplier * double(*whole);
        multiplier *= 60;
    }
    if (!std::isfinite(total) || total >= 1e9) return std::nullopt;
    return total;
}

} // namespace vesk
