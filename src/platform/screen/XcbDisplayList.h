#pragma once

#include "platform/screen/DisplayList.h"

#include <memory>

class QScreen;

namespace vesk {

class XcbConnection;

// Monitors from RandR; change notices from Qt, which follows the same RandR events.
class XcbDisplayList : public DisplayList {
    Q_OBJECT
public:
    // Without a connection, the shared connection to DISPLAY is made on first use.
    explicit XcbDisplayList(std::shared_ptr<XcbConnection> connection = {});

    QList<ScreenMonitor> monitors() override;

private:
    void watch(QScreen* screen);

    std::shared_ptr<XcbConnection> connection_;
};

} // namespace vesk
