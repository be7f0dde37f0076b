#pragma once

#include "editor/tools/HighlightMap.h"
#include "editor/tools/HighlightSource.h"

#include <QCoroTask>

#include <atomic>
#include <memory>

namespace vesk {

// The text-detection service an editor document is built with.
class HighlightDetecting {
public:
    virtual ~HighlightDetecting() = default;
    // The text lines of what the source shows. Setting `cancelled` ends the detection early with
    // CancellationError; other failures throw their own errors.
    virtual QCoro::Task<HighlightMap> detect(HighlightSource source, std::shared_ptr<const std::atomic<bool>> cancelled) = 0;
};

} // namespace vesk
