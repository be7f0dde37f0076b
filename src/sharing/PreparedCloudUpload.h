#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

namespace vesk {

// A file made ready to send: alone in a private folder ("Vesk-upload-<UUID>", 0700, in the temporary
// directory) that its owner removes with cleanup() once the upload has ended. Failed preparations leave no
// folder behind.
struct PreparedCloudUpload {
    QUrl url;
    QString name; // the title without control characters, at most 160 characters
    QString mime;
    std::int64_t size = 0;
    QUrl directory;

    // The image as a PNG file.
    static PreparedCloudUpload image(const QImage& image, const QString& title);
    // A copy of a finished MP4 file; throws "media_type" for another kind of file and "file_limit" above
    // 50,000,000 bytes.
    static PreparedCloudUpload video(const QUrl& source, const QString& title);
    // A library recording as its saved edits show it: a plain copy when framing, timeline, cursor and zooms
    // change nothing, else a render through the recording export, made in a private work folder
    // ("Vesk-recording-share-<UUID>", 0700) that never outlives the call. Blocks: run it off the main
    // thread. `checkCancelled` may throw (CancellationError) to stop; nothing is left behind then.
    static PreparedCloudUpload recording(const QUrl& source, const QString& title,
                                         const std::function<void()>& checkCancelled);

    // Removes the folder and the file; never fails.
    void cleanup() const;

private:
    static PreparedCloudUpload make(const QString& title, const QString& mime, const QString& extension,
                                    const std::function<void(const QString& path)>& write);
};

} // namespace vesk
