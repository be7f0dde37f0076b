#pragma once

#include "editor/document/Annotation.h"
#include "editor/tools/ComparisonFrames.h"
#include "library/CapturePresentation.h"

#include <QImage>
#include <QList>
#include <QUuid>

#include <functional>

namespace vesk {

// The editor's state frozen for a before/after GIF: the base image, every mark, the compared overlay and
// the backdrop. Later edits never reach it.
struct ComparisonSnapshot {
    QUuid id;
    QImage base;
    QList<Annotation> annotations;
    QUuid overlayID;
    CapturePresentation presentation;

    // Both frames on the backdrop, flattened on white, at most 2560 pixels on the longer side: before
    // without the compared overlay, after with it fully opaque. Any thread. Checks `cancelled` on entry,
    // for each image mark while decoding, for each frame and at the end (throwing CancellationError);
    // other failures are VeskError sentences.
    ComparisonFrames render(const std::function<bool()>& cancelled) const;
};

} // namespace vesk
