/*
 * Keeps a set of UUIDs in a small text file that is read again for each query and rewritten whole
 * for each change, with no copy in memory. A change is a read, an edit and a write without a lock,
 * so changes must not overlap.
 */
#include "library/RecognitionBacklog.h"

#include "library/Files.h"
#include "library/UuidText.h"

namespace vesk {

namespace {

// Far more captures than are ever recognised at once; a larger file is no list of ours.
constexpr qint64 byteLimit = 1024 * 1024;

} // namespace

RecognitionBacklog::RecognitionBacklog(const QString& libraryFolder)
    : path_(Files::join(libraryFolder, QStringLiteral(".recognition-pending")))
{
}

QList<QUuid> RecognitionBacklog::ids() const
{
    QList<QUuid> ids;
    try {
        if (!Files::regularFileExists(path_)) return ids;
        for (const QByteArray& line : Files::readUpTo(path_, byteLimit).split('\n')) {
            const QUuid id = QUuid::fromString(QLatin1String(line));
            // 36 is the length of a UUID with hyphens and no braces, as write puts it; the empty
            // piece after the last newline fails this test.
            if (line.size() == 36 && !id.isNull() && !ids.contains(id)) ids.append(id);
        }
    } catch (const std::exception&) {
    }
    return ids;
}

void RecognitionBacklog::add(const QUuid& id) const
{
    QList<QUuid> listed = ids();
    if (listed.contains(id)) return;
    listed.append(id);
    write(listed);
}

void RecognitionBacklog::remove(const QUuid& id) const
{
    QList<QUuid> listed = ids();
    if (!listed.removeOne(id)) return;
    write(listed);
}

void RecognitionBacklog::write(const QList<QUuid>& ids) const
{
    try {
        // An empty list is stored as no file, which ids() reads as empty.
        if (ids.isEmpty()) {
            Files::removeFile(path_);
            return;
        }
        QByteArray text;
        for (const QUuid& id : ids) text += uuidText(id).toLatin1() + '\n';
        Files::writeAtomically(path_, text);
    } catch (const std::exception&) {
    }
}

} // namespace vesk
