#pragma once

#include "library/VeskError.h"

#include <QString>

#include <functional>

namespace vesk::test {

// The sentence of the VeskError the action throws; empty when it throws none.
inline QString errorSentence(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VeskError& error) {
        return error.sentence();
    }
    return {};
}

} // namespace vesk::test
