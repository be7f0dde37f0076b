/*
 * Maps each selection constraint to its stored number, menu text and ratio, with the order of
 * allCases tying numbers to aspects.
 */
#include "capture/CaptureAspect.h"

namespace vesk::CaptureAspects {

std::optional<CaptureAspect> fromRawValue(int rawValue)
{
    // Checked before the cast, since -1 would turn into a huge index. Valid values are 0 to 5.
    if (rawValue < 0 || rawValue >= int(allCases.size())) return std::nullopt;
    return allCases[std::size_t(rawValue)];
}

int rawValue(CaptureAspect aspect)
{
    return int(aspect);
}

QString title(CaptureAspect aspect)
{
    switch (aspect) {
    case CaptureAspect::free: return QStringLiteral("Free selection");
    case CaptureAspect::square: return QStringLiteral("1:1 · Square");
    case CaptureAspect::landscape: return QStringLiteral("16:9 · Landscape");
    case CaptureAspect::portrait: return QStringLiteral("9:16 · Portrait");
    case CaptureAspect::classic: return QStringLiteral("4:3 · Standard");
    case CaptureAspect::exact: return QStringLiteral("Exact size…");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<QSize> ratio(CaptureAspect aspect)
{
    switch (aspect) {
    case CaptureAspect::square: return QSize(1, 1);
    case CaptureAspect::landscape: return QSize(16, 9);
    case CaptureAspect::portrait: return QSize(9, 16);
    case CaptureAspect::classic: return QSize(4, 3);
    case CaptureAspect::free:
    case CaptureAspect::exact: return std::nullopt;
    }
    return std::nullopt;
}

CaptureAspect cycled(CaptureAspect aspect)
{
    // Classic (4) gives 5 % 5 = 0, free; exact (5) gives 6 % 5 = 1, square.
    return allCases[std::size_t((rawValue(aspect) + 1) % 5)];
}

} // namespace vesk::CaptureAspects
