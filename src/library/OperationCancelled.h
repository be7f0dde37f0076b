#pragma once

#include <exception>

namespace vesk {

// Thrown by work that stopped because it was asked to; the catcher reports its own cancel sentence.
class OperationCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

} // namespace vesk
