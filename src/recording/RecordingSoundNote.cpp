#include "recording/RecordingSoundNote.h"

#include "library/Files.h"
#include "platform/PlatformError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vesk {

QString RecordingSoundNote::path(const QString& soundURL)
{
    return Files::replacingExtension(soundURL, QStringLiteral("started"));
}

void RecordingSoundNote::write(const QString& soundURL)
{
    // Only made, never written: no sync holds up the take's start, and its time is the one that counts.
    const QString note = path(soundURL);
    const int fd = ::open(QFile::encodeName(note).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw PlatformError::fromErrno(errno, QStringLiteral("create %1").arg(note));
    ::close(fd);
}

std::optional<QDateTime> RecordingSoundNote::started(const QString& soundURL)
{
    const QFileInfo note(path(soundURL));
    if (!note.isFile()) return std::nullopt;
    return note.lastModified();
}

} // namespace vesk
