#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// The shared pixel-image helpers. Every bitmap they make is premultiplied ARGB32 tagged sRGB, with Qt's
// top-left origin, and obeys the size limits: each side 1...32000 pixels, at most 120,000,000 pixels.
// Failures are VeskError sentences unless noted.
namespace ImageTools {

inline constexpr qint64 maxSide = 32000;
inline constexpr qint64 maxPixels = 120'000'000;

// A fully transparent bitmap of that size to draw into, or nothing when the size is outside the limits
// (tested before anything is allocated) or the memory cannot be had.
std::optional<QImage> context(qint64 width, qint64 height);

// The whole image drawn into exactly width × height pixels with smooth interpolation (aspect not kept).
QImage resize(const QImage& image, qint64 width, qint64 height);

// PNG bytes of the image.
QByteArray png(const QImage& image);

// How a copy ended.
enum class Copied { yes, unreadable, superseded };

// Replaces the clipboard's content with the image at its pixel size, offered as PNG only, so that no other
// program's request is converted on the main thread. The PNG is made off the main thread, and the content
// is replaced once it is there; a later change of the clipboard wins over a copy still being made, and a
// failed one leaves the content as it was.
QCoro::Task<Copied> copy(QImage image);
// The same for a picture file: its own bytes when it is a PNG, else its picture encoded.
QCoro::Task<Copied> copyFile(QString path);

// Who waits for a recognition: the user (text capture, the editor's button), or nobody (the search text
// of a new capture), which then only takes CPU time that nothing else on the machine wants.
enum class RecognitionUrgency { awaited, whenIdle };

// Text lines, then the payloads of barcodes and QR codes not already read as a line, one per line.
// Runs off the calling thread on a small recognition pool and finishes even when the awaiting task goes
// away. Throws the recognizer's own error.
QCoro::Task<QString> recognize(QImage image, RecognitionUrgency urgency = RecognitionUrgency::awaited);
// For the application's end, with its exit code: a recognition nobody waits for only gets time nothing else
// wants and cannot be raised again, so on a busy machine it would hold the quit for minutes. One still
// running when the application object goes is left unfinished (its capture is recognised at the next start)
// and the process ends with this code right there, before the fonts it paints with are taken away.
void endWithoutWaitingForIdleRecognition(int exitCode);

// The images one after another on white, top to bottom (vertical, aligned left) or left to right (aligned
// top), each later image drawn over the last `overlap` pixels of the one before. One image gives a copy
// flattened on white.
QImage combine(const QList<QImage>& images, bool vertical, qint64 overlap);

} // namespace ImageTools

} // namespace vesk
