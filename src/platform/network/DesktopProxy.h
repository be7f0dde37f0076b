#pragma once

#include <QNetworkProxy>
#include <QUrl>

namespace vesk {

// The proxy the desktop's settings name for an address, as Qt's proxy factory reads them. Where libproxy is
// present it is asked directly, with a session of its own for each lookup: Qt's own use of it keeps one lookup
// thread that waits at the process's exit for a lookup in progress, and a lookup may evaluate a script or fetch
// one from a server that never answers. Blocks for as long as the lookup takes; never call it on the main thread.
class DesktopProxy {
public:
    static QNetworkProxy forUrl(const QUrl& url);
};

} // namespace vesk
