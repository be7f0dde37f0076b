#pragma once

#include <QString>

namespace vesk::test {

// Multi-display tests: the test executable runs the given tests again in a child process whose offscreen
// platform shows the configured screens ({"screens": [{"name", "x", "y", "width", "height", "logicalDpi",
// "dpr"}]}). Inside the child, `underScreens()` is true.
struct ChildRun {
    int exitCode = -1;
    QString output;
};

ChildRun runWithScreens(const QString& screensJson, const QString& gtestFilter);
bool underScreens();

} // namespace vesk::test
