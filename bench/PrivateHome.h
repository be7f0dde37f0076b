#pragma once

// A child process of a benchmark with folders of its own: data, config, cache and runtime under one
// temporary folder, on Qt's offscreen platform.
#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace vesk::bench {

// Makes the folders in `root` and returns the environment that points the child at them.
inline QProcessEnvironment privateHome(const QTemporaryDir& root)
{
    for (const auto* name : {"data", "config", "cache", "runtime"}) QDir(root.path()).mkpath(QString::fromLatin1(name));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace vesk::bench
