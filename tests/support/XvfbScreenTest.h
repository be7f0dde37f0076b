#pragma once

#include "support/X11ScreenServices.h"
#include "support/XvfbSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk::test {

// A test on a private Xvfb of the given screen whose real screen services are in the Platform registry while
// it runs.
class XvfbScreenTest : public ::testing::Test {
protected:
    explicit XvfbScreenTest(const QString& screen = QStringLiteral("1280x720x24")) : x(screen) {}

    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        screen.emplace(x.display());
    }
    void TearDown() override
    {
        screen.reset();
    }

    XvfbSession x;
    std::optional<X11ScreenServices> screen;
};

} // namespace vesk::test
