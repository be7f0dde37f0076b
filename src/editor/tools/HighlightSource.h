#pragma once

#include "editor/document/Annotation.h"

#include <QImage>
#include <QList>

#include <atomic>

namespace vesk {

// What text detection analyses: the base image with these marks drawn over it.
struct HighlightSource {
    QImage base;
    QList<Annotation> annotations;

    // The base image with the marks drawn over it, embedded pictures included; the base itself without
    // marks. Any thread. Throws CancellationError once `cancelled` is set, VeskError when the image is too
    // large to draw into or cannot be made.
    QImage render(const std::atomic<bool>& cancelled) const;
};

} // namespace vesk
