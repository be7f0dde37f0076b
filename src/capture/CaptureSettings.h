#pragma once

#include <QString>

namespace vesk {

// The settings that decide what a display capture shows, as plain values.
struct CaptureSettings {
    bool cleanDesktop = false;
    bool showMenuBar = true;
    bool hideNotificationBanners = false;
    QString captureBackground = QStringLiteral("Midnight");
    bool includeCursor = false;
};

} // namespace vesk
