#pragma once

namespace vesk {

// What a recording records.
enum class RecordingMode { display, area, window };

} // namespace vesk
