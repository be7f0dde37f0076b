#pragma once

#include "platform/screen/DisplayList.h"

#include <optional>

namespace vesk::test {

// Monitors set by the test; setting them announces a change.
class FakeDisplayList : public DisplayList {
    Q_OBJECT
public:
    QList<ScreenMonitor> monitors() override;
    void setMonitors(QList<ScreenMonitor> monitors);

    // One monitor per QScreen of the offscreen platform, whose geometry is in native pixels; ids 1, 2, ...
    static QList<ScreenMonitor> fromQtScreens();

    std::optional<QString> failure;

private:
    QList<ScreenMonitor> monitors_;
};

} // namespace vesk::test
