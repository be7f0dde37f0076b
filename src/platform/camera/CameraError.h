#pragma once

#include "platform/PlatformError.h"

namespace vesk {

// The camera's own failures, each one sentence for the user.
class CameraError : public PlatformError {
public:
    enum class Kind { accessDenied, notConnected, notAvailable, noVideoFrames, couldNotStart, stopped, disconnected, interrupted };

    explicit CameraError(Kind kind);

    Kind kind() const { return kind_; }
    static QString sentence(Kind kind);

private:
    Kind kind_;
};

} // namespace vesk
