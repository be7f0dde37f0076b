#pragma once

#include <QSet>

#include <optional>

namespace vesk {

// Which top-level windows a picture of the screen is built from, by client window id. Where the server
// keeps each window's own picture, a window left out leaves no hole: what lies under it shows instead.
struct ScreenComposition {
    QSet<quint32> leftOut;              // never shown
    std::optional<QSet<quint32>> only;  // when set, no window but these is shown
};

} // namespace vesk
