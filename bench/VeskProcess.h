#pragma once

// The real Vesk run by a benchmark on a private display: its settings file written ahead, and what its process
// holds.
#include "support/XvfbSession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace vesk::bench {

// Writes the settings a Vesk started on the session's display reads; false when it cannot.
inline bool writeDefaults(const test::XvfbSession& x, const QJsonObject& settings)
{
    const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/defaults.json"));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(settings).toJson());
    return true;
}

// A field of /proc/<pid>/status in megabytes.
inline double statusMegabytes(qint64 pid, const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

} // namespace vesk::bench
