/*
 * Changes DISPLAY and XDG_SESSION_TYPE around one access object and expects preflight() to refuse
 * both times; both variables end up unset.
 */
#include "platform/X11ScreenAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vesk;

TEST(X11ScreenAccess, DeniedWithoutADisplayOrUnderWayland)
{
    X11ScreenAccess access;
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(access.preflight());

    ::setenv("DISPLAY", ":0", 1);
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
    EXPECT_FALSE(access.preflight());

    ::unsetenv("DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
}
