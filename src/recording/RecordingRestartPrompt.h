#pragma once

#include "platform/Alert.h"

namespace vesk {

// The question asked before a take is thrown away and recorded again.
class RecordingRestartPrompt {
public:
    // "Cancel" first (the default, taken by Return), then "Restart take".
    static Alert make(int take, bool paused);
};

} // namespace vesk
