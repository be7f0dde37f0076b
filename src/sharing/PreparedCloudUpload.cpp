#include "sharing/PreparedCloudUpload.h"

#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/UuidText.h"
#include "platform/PlatformError.h"
#include "sharing/CloudAPI.h"
#include "sharing/CloudError.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace vesk {
namespace {

constexpr int longestUploadName = 160;

QString uploadName(const QString& title)
{
    QString name;
    int kept = 0;
    for (const char32_t scalar : title.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format) continue;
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

} // namespace

PreparedCloudUpload PreparedCloudUpload::make(const QString& title, const QString& mime, const QString& extension,
                                              const std::function<void(const QString& path)>& write)
{
    const QString folder = Files::join(QDir::tempPath(), QStringLiteral("Vesk-upload-") + newUuidText());
    // Created here and nowhere else: a folder already at this name is never reused.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("create %1").arg(folder));
    }
    try {
        const QString file = Files::join(folder, QStringLiteral("capture.") + extension);
        write(file);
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
    if (info.st_size > 50000000) {
        throw CloudError(QStringLiteral("file_limit"), QStringLiteral("Trim this recording below 50MB before sharing."));
    }
    return make(title, QStringLiteral("video/mp4"), QStringLiteral("mp4"),
                [&path](const QString& target) { Files::copyRegularFile(path, target); });
}

void PreparedCloudUpload::cleanup() const
{
    removeFolder(directory.toLocalFile());
}

} // namespace vesk
