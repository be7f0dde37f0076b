#pragma once

#include "capture/allinone/UnifiedCaptureKind.h"
#include "capture/allinone/UnifiedCaptureOptions.h"
#include "capture/allinone/UnifiedCaptureTarget.h"

namespace vesk {

// A confirmed all-in-one capture.
struct UnifiedCaptureRequest {
    UnifiedCaptureKind kind;
    UnifiedCaptureTarget target;
    UnifiedCaptureOptions options;

    // Whether the request can be made at all, without looking at the current displays or windows. Throws
    // VeskError, also the scrolling or recording geometry's own.
    void validate() const;

    bool operator==(const UnifiedCaptureRequest&) const = default;
};

} // namespace vesk
