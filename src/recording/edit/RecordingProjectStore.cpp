/*
 * Keeps a recording's edit project in a file whose path is derived from the recording's own.
 * Loading reads the bytes under a size limit, parses them and validates the result with the
 * recording's path. Saving stamps the project with the source's size and modification time, then
 * validates, encodes and writes it. Projects put aside get a recovery name next to the project
 * file, and recoveredCopies() finds them by that same prefix.
 */
#include "recording/edit/RecordingProjectStore.h"

#include "library/Files.h"
#include "library/UuidText.h"
#include "library/VeskError.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {

namespace {

const QString recoveredInfix = QStringLiteral(".recovered-");

QString projectTooLargeSentence()
{
    return QStringLiteral("The saved recording project is too large.");
}

} // namespace

QString RecordingProjectStore::projectPath(const QString& recordingPath)
{
    return Files::replacingExtension(recordingPath, QStringLiteral("veskvideo"));
}

QString RecordingProjectStore::recoveryPath(const QString& recordingPath)
{
    return projectPath(recordingPath) + recoveredInfix + newUuidText();
}

void RecordingProjectStore::setAside(const QString& recordingPath)
{
    // Kept in a variable because each call of recoveryPath() makes a new name.
    const QString target = recoveryPath(recordingPath);
    Files::renameWithoutReplacing(projectPath(recordingPath), target);
    // Must follow the rename, since it is the renamed entry that has to reach the disk.
    Files::syncDirectory(QFileInfo(target).absolutePath());
}

QStringList RecordingProjectStore::recoveredCopies(const QString& recordingPath)
{
    const QFileInfo project(projectPath(recordingPath));
    const QDir folder = project.absoluteDir();
    const QString prefix = project.fileName() + recoveredInfix;
    QStringList copies;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString path = folder.filePath(name);
        if (name.startsWith(prefix) && Files::kind(path) == Files::Kind::Regular) copies.append(path);
    }
    return copies;
}

FileIdentity RecordingProjectStore::identity(const QString& path)
{
    const auto found = FileIdentity::of(path);
    if (!found) throw VeskError(QStringLiteral("The original recording is unavailable."));
    return *found;
}

std::optional<QByteArray> RecordingProjectStore::rawData(const QString& recordingPath)
{
    const QString path = projectPath(recordingPath);
    if (!Files::exists(path)) return std::nullopt;
    const auto attributes = FileIdentity::of(path);
    if (attributes && attributes->bytes > maximumBytes) throw VeskError(projectTooLargeSentence());
    // Asking for one byte beyond the limit exposes a file that grew after the size check, or whose
    // attributes could not be read.
    QByteArray bytes = Files::readUpTo(path, maximumBytes + 1);
    if (bytes.size() > maximumBytes) throw VeskError(projectTooLargeSentence());
    return bytes;
}

RecordingEditProject RecordingProjectStore::load(const QString& recordingPath)
{
    const auto bytes = rawData(recordingPath);
    // Having no project file is not an error: the recording simply has a default project.
    if (!bytes) return {};
    auto project = RecordingEditProject::fromJson(Json::parseOrdered(*bytes, QStringLiteral("The saved recording project")));
    project.validate(recordingPath);
    return project;
}

QByteArray RecordingProjectStore::encoded(RecordingEditProject project)
{
    // The newest feature in use decides: zooms give 4 with or without a pointer, a pointer alone
    // gives 3, anything else 2. Set before validate() and toJson() so both see it.
    project.version = project.zooms ? 4 : project.pointer ? 3 : 2;
    project.validate();
    QByteArray bytes = Json::encode(project.toJson());
    // The same limit as in rawData(), so a project that was saved is not too large to load.
    if (bytes.size() > maximumBytes) throw VeskError(QStringLiteral("The recording has too many edits to save."));
    return bytes;
}

QByteArray RecordingProjectStore::save(RecordingEditProject project, const QString& recordingPath)
{
    if (project.edits) {
        // Throws when the recording is gone, before anything is written. A project without edits
        // skips this and needs no recording.
        const FileIdentity source = identity(recordingPath);
        project.sourceBytes = source.bytes;
        project.sourceModified = source.modified;
    }
    QByteArray bytes = encoded(std::move(project));
    Files::writeAtomically(projectPath(recordingPath), bytes);
    return bytes;
}

QString RecordingProjectStore::keepCopy(RecordingEditProject project, const QString& recordingPath)
{
    // Encoded outside the try, so an invalid project throws at once and is not retried in the
    // temporary folder.
    const QByteArray bytes = encoded(std::move(project));
    const QString beside = recoveryPath(recordingPath);
    try {
        Files::writeAtomically(beside, bytes);
        return beside;
    } catch (const std::exception&) {
        const QString temporary = Files::join(QDir::tempPath(), QFileInfo(beside).fileName());
        try {
            Files::writeAtomically(temporary, bytes);
            return temporary;
        } catch (const std::exception&) {
        }
        // The inner handler has ended by now, so this rethrows the first failure, the one from
        // writing beside the recording.
        throw;
    }
}

} // namespace vesk
