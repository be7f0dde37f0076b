#pragma once

#include "editor/tools/HighlightMap.h"
#include "editor/tools/HighlightSource.h"

#include <QCoroTask>

namespace vesk {

// The text-detection service an editor document is built with.
class HighlightDetecting {
public:
    virtual ~HighlightDetecting() = default;
    virtual QCoro::Task<HighlightMap> detect(HighlightSource source) = 0;
};

} // namespace vesk
