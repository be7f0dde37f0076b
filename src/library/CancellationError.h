#pragma once

#include <stdexcept>

namespace vesk {

// Thrown when running work stops because it was cancelled. Catchers treat it as a cancellation, not as a
// failure to report.
class CancellationError : public std::runtime_error {
public:
    CancellationError()
        : std::runtime_error("The operation was cancelled.")
    {
    }
};

} // namespace vesk
