#pragma once

namespace vesk::MicrophoneAccess {

// Whether the sound server lets Vesk record the default input now. The sound server asks nobody, so the
// answer is whether it can be reached and opens the input. Blocks while it asks: call off the main thread.
bool granted();

} // namespace vesk::MicrophoneAccess
