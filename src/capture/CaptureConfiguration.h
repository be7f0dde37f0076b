#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>

#include <optional>

namespace vesk {

// How a still or stream is taken: which part of the display, at what size, with or without the pointer,
// and on what background a clean desktop stands.
struct CaptureConfiguration {
    std::optional<QRectF> sourceRect;  // display-local points; the whole display when absent
    std::optional<QSize> size;         // output pixels; the source's own pixels when absent
    bool showsCursor = false;
    std::optional<QColor> backgroundColor;  // set for clean-desktop captures; black otherwise
};

} // namespace vesk
