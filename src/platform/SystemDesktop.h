#pragma once

#include "platform/Desktop.h"

#include <QDBusConnection>

#include <functional>

namespace vesk {

// Reveals through the file manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems) on the
// session bus, and opens through the desktop's URL handler.
class SystemDesktop : public Desktop {
public:
    using Opener = std::function<bool(const QUrl&)>;

    SystemDesktop();
    // A given bus and opener, for tests.
    SystemDesktop(QDBusConnection bus, Opener open);

    void openFolder(const QString& path) override;
    void reveal(const QString& path) override;
    bool openUrl(const QUrl& url) override;

private:
    QDBusConnection bus_;
    Opener open_;
};

} // namespace vesk
