#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <optional>

namespace vesk {

// Reads pictures for the whole system: PNG, JPEG, GIF, TIFF and the other formats of Qt's readers but
// drawings (SVG), and HEIC/HEIF through libheif. The result is the first image of the file, with its
// stored orientation applied, in premultiplied ARGB32 (or straight, when asked) converted to sRGB. When
// maxPixelSize is above 0, a picture whose longer side exceeds it is scaled down to that side (aspect kept);
// smaller pictures keep their size.
// Nothing when the data cannot be read as a picture.
class ImageInput {
public:
    // How a picture with alpha comes: premultiplied, as the system works on pictures, or straight (ARGB32, its
    // colour as stored), for a picture that is only stored again, so that no level is lost on the way.
    enum class Alpha { premultiplied, straight };

    static std::optional<QImage> read(const QString& path, int maxPixelSize = 0);
    // Opens a regular file for reading without blocking, checked on the open descriptor; false for
    // anything else (a pipe, a device, a folder), which is then never read.
    static bool openRegularFile(QFile& file, const QByteArray& path);
    // The same for a path given as the bytes the file system knows it by (not always valid UTF-8).
    static std::optional<QImage> readNative(const QByteArray& path, int maxPixelSize = 0, Alpha alpha = Alpha::premultiplied);
    // Why the file gives no picture, as a clause for "Could not open "<name>" as an image: <clause>.": it is
    // not a regular file, it is too large (W × H), it is not a supported image, or the system's error.
    static QString unreadableReason(const QByteArray& path);
    // The same clause for picture data that decode() did not read.
    static QString unreadableDataReason(const QByteArray& bytes);
    static std::optional<QImage> decode(const QByteArray& bytes, int maxPixelSize = 0, Alpha alpha = Alpha::premultiplied);
    // A picture already in memory, made what reading it from a file gives: bounded by maxPixelSize, in
    // premultiplied ARGB32, in sRGB.
    static std::optional<QImage> fit(QImage image, int maxPixelSize = 0);
    // The upright pixel size the picture's header declares, read without decoding pixels: none when the
    // data is no picture any reader knows, an invalid size when a reader knows it but finds no size.
    static std::optional<QSize> headerSize(const QByteArray& bytes);

    // Raised once at start-up so the largest bitmaps the system makes (120 megapixels) can be read back.
    static void raiseAllocationLimit();
};

} // namespace vesk
