#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesk {

// The videos of a work folder on their way into the library, each with the id it gets there ("handover.json" in
// the folder). It is on the disk before the first video is added and goes last when the folder is removed, so a
// kill while the videos go in leaves it, and the next start adds only those the library does not hold yet: never
// one twice, none lost.
class RecordingHandOver {
public:
    struct Video {
        // The file's name in the folder.
        QString file;
        QUuid id;
        QString title;
        QSize size;
    };

    QList<Video> videos;
    // What the user is told once all of them are in the library; empty when only that they were recovered.
    QString sentence;
    // The folder stays for the user once they are in: it holds what they do not show.
    bool keep = false;

    static QString path(const QString& folder);
    // Writes it and puts it on the disk. Throws PlatformError.
    void write(const QString& folder) const;
    // The hand-over left in the folder; none when there is none or it cannot be read.
    static std::optional<RecordingHandOver> read(const QString& folder);
};

} // namespace vesk
