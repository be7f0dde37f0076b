/*
 * Turns an image, an MP4 file or a library recording into one file in a fresh private folder,
 * ready to be sent. Each way in ends in make(), which creates the folder, has a callback write the
 * file, checks its size and fills in the result. A recording whose edits change something is first
 * rendered in a second, temporary folder, and the render then goes through video() like any other
 * MP4. Failures travel as exceptions, after the folder made for the work is removed. On success
 * the upload folder belongs to the caller until cleanup().
 */
#include "sharing/PreparedCloudUpload.h"

#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingExport.h"
#include "recording/edit/RecordingProjectStore.h"
#include "sharing/CloudAPI.h"
#include "sharing/CloudError.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace vesk {
namespace {

// Counted in Unicode code points, so an emoji stored as a surrogate pair takes one place, not two.
constexpr int longestUploadName = 160;

QString uploadName(const QString& title)
{
    QString name;
    int kept = 0;
    for (const char32_t scalar : title.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format) continue;
        // Counts kept characters only, as controls and format characters were skipped above. With
        // 200 ordinary letters, 160 are kept and the 161st ends the loop.
        if (kept++ == longestUploadName) break;
        name += QString::fromUcs4(&scalar, 1);
    }
    return name;
}

void removeFolder(const QString& path)
{
    try {
        if (Files::kind(path) == Files::Kind::Directory) Files::removeRecursively(path);
    } catch (const std::exception&) {
        // Best effort: the folder is private and in the temporary directory.
    }
}

QString mismatchedCursorSentence()
{
    return QStringLiteral("This recording’s cursor data is invalid or no longer matches the video. The original files have been preserved.");
}

// Whether the saved edits leave the recording as it is: framing off, the whole timeline kept, no cursor
// to draw and no zoom that plays.
bool unchangedByEdits(const RecordingEditProject& project, bool hasCursor)
{
    if (project.options.enabled || hasCursor) return false;
    if (project.zooms && project.zooms->enabled && !project.zooms->clips.isEmpty()) return false;
    // With no saved timeline, a selection alone is enough to require a render.
    if (!project.edits) return !project.selection;
    const RecordingEdits& edits = *project.edits;
    if (edits.segments.size() != 1) return false;
    const RecordingEditSegment& clip = edits.segments.front();
    // For a 10-second recording, one segment from 0 to 10 counts as unchanged, and one from 0 to 8
    // does not. The selection below is measured on the edited timeline, so it is compared with the
    // edited duration.
    if (clip.start != 0 || clip.end != edits.sourceDuration()) return false;
    return !project.selection || (project.selection->start == 0 && project.selection->end == edits.editedDuration());
}

void makePrivateFolder(const QString& folder)
{
    // Created here and nowhere else: a folder already at this name is never reused.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("create %1").arg(folder));
    }
}

} // namespace

PreparedCloudUpload PreparedCloudUpload::make(const QString& title, const QString& mime, const QString& extension,
                                              const std::function<void(const QString& path)>& write)
{
    const QString folder = Files::join(QDir::tempPath(), QStringLiteral("Vesk-upload-") + newUuidText());
    // Stays outside the try block: if mkdir fails because the name is taken, the handler must not
    // delete a folder this call did not create.
    makePrivateFolder(folder);
    try {
        const QString file = Files::join(folder, QStringLiteral("capture.") + extension);
        write(file);
        // Measures the written file, not its source, so the limit and the stored size describe the
        // file that will be sent.
        const qint64 size = QFileInfo(file).size();
        if (!CloudAPI::fileSizeAllowed(size)) throw CloudError::fileLimit();
        return PreparedCloudUpload{QUrl::fromLocalFile(file), uploadName(title), mime, size, QUrl::fromLocalFile(folder)};
    } catch (...) {
        removeFolder(folder);
        throw;
    }
}

PreparedCloudUpload PreparedCloudUpload::image(const QImage& image, const QString& title)
{
    return make(title, QStringLiteral("image/png"), QStringLiteral("png"),
                [&image](const QString& path) { Files::writeAtomically(path, ImageTools::png(image)); });
}

PreparedCloudUpload PreparedCloudUpload::video(const QUrl& source, const QString& title)
{
    if (!source.isLocalFile() || QFileInfo(source.toLocalFile()).suffix().toLower() != QLatin1String("mp4")) {
        throw CloudError(QStringLiteral("media_type"), QStringLiteral("Choose a finished MP4 recording."));
    }
    const QString path = source.toLocalFile();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(path));
    // Checked before copying, so an oversized recording fails early and with advice to trim it.
    // Exactly 50,000,000 bytes passes here; make() then applies the upload limit to the copy.
    if (info.st_size > 50000000) {
        throw CloudError(QStringLiteral("file_limit"), QStringLiteral("Trim this recording below 50MB before sharing."));
    }
    return make(title, QStringLiteral("video/mp4"), QStringLiteral("mp4"),
                [&path](const QString& target) { Files::copyRegularFile(path, target); });
}

PreparedCloudUpload PreparedCloudUpload::recording(const QUrl& source, const QString& title,
                                                   const std::function<void()>& checkCancelled)
{
    const QString path = source.toLocalFile();
    // Taken before the project and cursor are loaded, so a recording replaced while they are read
    // shows up in the comparison below.
    const FileIdentity identity = RecordingProjectStore::identity(path);
    const RecordingEditProject project = RecordingProjectStore::load(path);
    const std::optional<RecordingPointerTrack> cursor = RecordingPointerStore::load(path);
    if (project.pointer && !cursor) throw VeskError(mismatchedCursorSentence());
    if (unchangedByEdits(project, cursor.has_value())) return video(source, title);

    if (!source.isLocalFile() || QFileInfo(path).suffix().toLower() != QLatin1String("mp4")) {
        throw CloudError(QStringLiteral("media_type"), QStringLiteral("Choose a finished MP4 recording."));
    }
    const QString work = Files::join(QDir::tempPath(), QStringLiteral("Vesk-recording-share-") + newUuidText());
    makePrivateFolder(work);
    try {
        checkCancelled();
        const QString original = Files::join(work, QStringLiteral("original.mp4"));
        Files::copyRegularFile(path, original);
        // The cursor file and the project were checked against the recording as it was when read.
        const FileIdentity copied = RecordingProjectStore::identity(original);
        // Needs copyRegularFile to carry the modification time over, since a copy with a fresh
        // time would be refused here.
        if (copied.bytes != identity.bytes || copied.modified != identity.modified) throw VeskError(mismatchedCursorSentence());
        const double duration = media::Asset::probe(original).duration().seconds();

        // A project without a timeline gets one segment over the whole file: a 12-second recording
        // becomes 0 to 12.
        const RecordingEdits edits = project.edits.value_or([duration] {
            const VideoTrimRange whole(duration, 30);
            return RecordingEdits(duration, whole.frameRate(), {RecordingEditSegment{QUuid::createUuid(), 0, duration}});
        }());
        edits.validate(duration);
        const VideoTrimRange range = project.selection ? project.selection->range(edits)
                                                       : VideoTrimRange(edits.editedDuration(), edits.frameRate());
        std::optional<RecordingPointerPlan> pointer;
        if (cursor) pointer.emplace(*cursor, project.pointer.value_or(cursor->defaultOptions), edits);
        std::optional<RecordingZoomPlan> zooms;
        if (project.zooms) zooms.emplace(*project.zooms, edits);

        const QString framed = Files::join(work, QStringLiteral("framed.mp4"));
        RecordingExport::Format privately = RecordingExport::Format::mp4();
        privately.fileMode = 0600;
        RecordingExport::exportRange(original, framed, range, privately, project.options, edits, pointer, zooms, {},
                                     checkCancelled);
        checkCancelled();
        // Copies the render into its own upload folder, so the work folder can go afterwards. The
        // size limit is tested on the render, not on the original, so a larger recording can pass
        // once trimmed.
        PreparedCloudUpload upload = video(QUrl::fromLocalFile(framed), title);
        removeFolder(work);
        return upload;
    } catch (...) {
        removeFolder(work);
        throw;
    }
}

void PreparedCloudUpload::cleanup() const
{
    removeFolder(directory.toLocalFile());
}

} // namespace vesk
