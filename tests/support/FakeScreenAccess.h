/*
 * Answers the access check with whatever granted holds, which a test may change between calls.
 */
#pragma once

#include "platform/ScreenAccess.h"

namespace vesk::test {

class FakeScreenAccess : public ScreenAccess {
public:
    explicit FakeScreenAccess(bool granted) : granted(granted) {}
    bool preflight() override { return granted; }

    bool granted;
};

} // namespace vesk::test
