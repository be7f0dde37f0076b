#pragma once

namespace vesk::MicrophoneAccess {

// `unanswered`: a sound server took the question and did not answer it within two seconds (stopped or hung).
enum class Answer { granted, denied, noSoundServer, unanswered };

// Whether the sound server lets Vesk record the default input now. The sound server asks nobody, so the
// answer is whether it can be reached and opens the input. Blocks while it asks: call off the main thread.
Answer ask();

} // namespace vesk::MicrophoneAccess
