/*
 * Moves a finished download from its temporary place to the file the user chose, and derives file
 * names for captures. Publishing first tests the record and the source file, then copies to a
 * staging file in the target's folder and renames that over the target. Nothing touches the target
 * before the rename. The table of media types drives both the acceptance of a capture and the
 * extension of its name, so a new type needs an entry there and a signature test.
 */
#include "sharing/CloudDownload.h"

#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "library/FileDescriptor.h"
#include "library/Files.h"
#include "library/UuidText.h"
#include "platform/PlatformError.h"
#include "sharing/CloudAPI.h"
#include "sharing/CloudError.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {
namespace {

// Covers every signature test below; the longest reach is the 12 bytes asked of an MP4.
constexpr qint64 signatureBytes = 24;
constexpr int longestStem = 120;

bool hasSignature(const QByteArray& head, const QString& mime)
{
    if (mime == QLatin1String("image/png")) return head.startsWith(QByteArray::fromHex("89504E470D0A1A0A"));
    if (mime == QLatin1String("image/jpeg")) return head.startsWith(QByteArray::fromHex("FFD8FF"));
    if (mime == QLatin1String("image/gif")) return head.startsWith("GIF87a") || head.startsWith("GIF89a");
    // In an MP4 the marker follows a four-byte field, so it is compared at offset 4 and not at the
    // start.
    if (mime == QLatin1String("video/mp4")) return head.size() >= 12 && head.mid(4, 4) == "ftyp";
    return false;
}

// The path with symbolic links resolved, also for a file that does not exist yet.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    // A new file has no canonical path of its own, so its folder is resolved and the name
    // appended. If the folder is missing too, the plain absolute path is used.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : Files::join(folder, info.fileName());
}

} // namespace

const QMap<QString, QString>& CloudDownload::extensions()
{
    static const QMap<QString, QString> table{
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
    };
    return table;
}

QByteArray CloudDownload::head(const QString& path, qint64 count)
{
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(path));
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 got = 0;
    // One read may return fewer bytes than asked, so reading goes on until the count is reached or
    // the file ends. An interrupted call is repeated.
    while (got < count) {
        const ssize_t done = ::read(fd.get(), bytes.data() + got, size_t(count - got));
        if (done < 0) {
            if (errno == EINTR) continue;
            throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(path));
        }
        if (done == 0) break;
        got += done;
    }
    // Cuts off the uninitialized tail: a 10-byte file read with a count of 24 gives 10 bytes.
    bytes.truncate(got);
    return bytes;
}

void CloudDownload::publish(const QUrl& source, const QUrl& target, const CloudCapture& capture, CancellableTask* cancel)
{
    if (cancel && cancel->isCancelled()) throw CancellationError();
    if (!source.isLocalFile() || !target.isLocalFile()) throw CloudError::invalidResponse();
    const QString from = source.toLocalFile();
    const QString to = target.toLocalFile();
    // Comparing resolved paths also catches a target that reaches the source through a symbolic
    // link.
    if (resolved(from) == resolved(to) || !CloudAPI::fileSizeAllowed(capture.size) || !extensions().contains(capture.mime)) {
        throw CloudError::invalidResponse();
    }

    struct stat info {};
    if (::stat(QFile::encodeName(from).constData(), &info) != 0) throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(from));
    if (!S_ISREG(info.st_mode) || info.st_size != capture.size) throw CloudError::invalidResponse();
    if (!hasSignature(head(from, signatureBytes), capture.mime)) throw CloudError::invalidResponse();

    // Beside the target, so the final rename swaps it in whole and never crosses file systems.
    const QString staging = Files::join(QFileInfo(to).absolutePath(), QStringLiteral(".vesk-download-") + newUuidText());
    try {
        Files::copyRegularFile(from, staging); // created exclusively as 0600 and flushed to disk
        // Last point at which cancelling has an effect; once the rename has succeeded the file
        // counts as saved.
        if (cancel && cancel->isCancelled()) throw CancellationError();
        Files::rename(staging, to);
    } catch (...) {
        ::unlink(QFile::encodeName(staging).constData());
        throw;
    }
    try {
        Files::syncDirectory(QFileInfo(to).absolutePath());
    } catch (const PlatformError&) {
        // The copy is in place; a failed folder flush must not report it as missing.
    }
}

QString CloudDownload::filename(const CloudCapture& capture)
{
    QString last = capture.name;
    while (last.endsWith(QLatin1Char('/'))) last.chop(1);
    last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1);

    QString stem;
    int kept = 0;
    // Walks whole code points, not UTF-16 units, so the length limit cannot split a surrogate
    // pair. Skipped characters do not count towards it.
    for (const char32_t scalar : last.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format || scalar == U':') continue;
        if (kept++ == longestStem) break;
        stem += QString::fromUcs4(&scalar, 1);
    }
    stem = stem.trimmed();
    // Tested after trimming, so a name of spaces alone also gets the fallback.
    if (stem.isEmpty() || stem == QLatin1String(".") || stem == QLatin1String("..")) stem = QStringLiteral("Vesk capture");

    const QString extension = extensions().value(capture.mime, QStringLiteral("dat"));
    // The comparison ignores the case of the name: "a.PNG" stays as it is for image/png, while
    // "a.jpeg" becomes "a.jpeg.jpg" for image/jpeg.
    if (stem.toLower().endsWith(QLatin1Char('.') + extension)) return stem;
    return stem + QLatin1Char('.') + extension;
}

} // namespace vesk
