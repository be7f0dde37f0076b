#pragma once

#include "sharing/CloudCapture.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

namespace vesk {

class CancellableTask;

// Puts a downloaded file in place, and names files saved from the service.
class CloudDownload {
public:
    // The media types the service stores, with the file name extension of each.
    static const QMap<QString, QString>& extensions();

    // Checks the downloaded file against its record (size, and the signature of its media type) and puts
    // a 0600 copy at the target in one rename, from a ".vesk-download-<UUID>" staging copy beside it. On any
    // failure the target is untouched and the staging copy is gone. Throws "invalid_response", file errors
    // and CancellationError.
    static void publish(const QUrl& source, const QUrl& target, const CloudCapture& capture, CancellableTask* cancel = nullptr);

    // The capture's own name made safe for a file: its last path component without control characters or
    // ":", at most 120 characters, trimmed, "Vesk capture" when nothing usable is left, with the media
    // type's extension added unless it already ends with it.
    static QString filename(const CloudCapture& capture);

    // Up to the first `count` bytes of a file.
    static QByteArray head(const QString& path, qint64 count);
};

} // namespace vesk
