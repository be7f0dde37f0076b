#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vesk {

// Where the sharing service lives. The address is built into the application; the build's own setting can
// only confirm it (or, left empty, build Vesk without sharing), never point Vesk at another service.
class CloudConfiguration {
public:
    // The built-in base URL when this build's setting confirms it; absent otherwise.
    static std::optional<QUrl> productionURL();
    // The built-in base URL when the text names exactly it (https, the built-in host, no port, user,
    // password, query or fragment, an empty path or "/"); absent for anything else.
    static std::optional<QUrl> productionURL(const QString& text);

    static QString builtInHost();
    // Where bug reports go: the built-in service, whatever this build's sharing setting says.
    static QUrl bugReportURL();
    // The address users can write to when the service cannot help.
    static QString supportAddress();
};

} // namespace vesk
