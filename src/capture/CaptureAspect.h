#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The constraint the user picks for an area selection. The raw values are the positions in the mode menu.
enum class CaptureAspect { free = 0, square = 1, landscape = 2, portrait = 3, classic = 4, exact = 5 };

namespace CaptureAspects {

// Every aspect in raw-value order: the mode menu's items.
inline constexpr std::array<CaptureAspect, 6> allCases{CaptureAspect::free,     CaptureAspect::square,
                                                       CaptureAspect::landscape, CaptureAspect::portrait,
                                                       CaptureAspect::classic,  CaptureAspect::exact};

std::optional<CaptureAspect> fromRawValue(int rawValue);
int rawValue(CaptureAspect aspect);
QString title(CaptureAspect aspect);
// The width : height pair a dragged selection is a whole multiple of; none for free and exact.
std::optional<QSize> ratio(CaptureAspect aspect);
// The next aspect for the R key: cycles over the first five and never reaches exact.
CaptureAspect cycled(CaptureAspect aspect);

} // namespace CaptureAspects

} // namespace vesk
