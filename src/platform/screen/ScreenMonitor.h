#pragma once

#include <QRect>
#include <QString>

namespace vesk {

// One monitor as the X server's RandR extension reports it.
struct ScreenMonitor {
    quint32 id = 0;    // the monitor's name atom: stable for the life of the X server
    QString name;      // the same name Qt gives the matching QScreen
    QRect nativeRect;  // in root-window pixels
    bool primary = false;

    bool operator==(const ScreenMonitor&) const = default;
};

} // namespace vesk
