/*
 * Encodes two frames into an in-memory GIF: each is scaled to the chosen size, flattened onto
 * white and handed to the writer, before first, then after. Cancellation is polled between these
 * steps, so a single resize or frame encoding runs to its end before a request is noticed.
 */
#include "editor/tools/ComparisonGIF.h"

#include "library/CancellationError.h"
#include "library/ImageTools.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"
#include "platform/media/GifWriter.h"

#include <QPainter>

#include <cmath>
#include <memory>

namespace vesk {

namespace {

void stopWhenCancelled(const std::function<bool()>& cancelled)
{
    // An empty function means the caller offers no way to cancel.
    if (cancelled && cancelled()) throw CancellationError();
}

} // namespace

QImage ComparisonGIF::opaque(const QImage& image)
{
    const QString failed = QStringLiteral("Could not prepare the GIF background.");
    std::optional<QImage> flat = ImageTools::context(image.width(), image.height());
    if (!flat) throw VeskError(failed);
    // White goes down first so that transparent and half-transparent pixels blend into it.
    flat->fill(Qt::white);
    {
        // The scope ends the painter before the image it paints on is moved out.
        QPainter painter(&*flat);
        painter.drawImage(QRect(0, 0, image.width(), image.height()), image);
    }
    if (flat->isNull()) throw VeskError(failed);
    return std::move(*flat);
}

QByteArray ComparisonGIF::encode(const ComparisonFrames& frames, const ComparisonOptions& options,
                                 const std::function<bool()>& cancelled)
{
    stopWhenCancelled(cancelled);
    const QSize target = options.dimensions(frames.before().size());
    // GIF delays count hundredths of a second. Rounding matters: 0.29 * 100 falls just below 29 in
    // binary, and a plain cast would give 28.
    const int delay = int(std::lround(options.frameDelay() * 100));
    QByteArray bytes;
    std::unique_ptr<media::GifWriter> writer;
    try {
        // The after frame stores only what the overlay changed, so its own palette spends every colour there;
        // measured closer to the frames than one shared palette (bench/comparison_gif.cpp).
        writer = std::make_unique<media::GifWriter>(bytes, target, media::GifWriter::Palette::PerFrame);
    } catch (const PlatformError&) {
        throw VeskError(QStringLiteral("Could not create the comparison GIF."));
    }
    for (const QImage* frame : {&frames.before(), &frames.after()}) {
        stopWhenCancelled(cancelled);
        // Frames already at the target size skip resampling and keep their exact pixels.
        const QImage sized = frame->size() == target ? *frame : ImageTools::resize(*frame, target.width(), target.height());
        writer->addFrame(opaque(sized), delay);
    }
    try {
        writer->finish();
    } catch (const PlatformError&) {
        throw VeskError(QStringLiteral("Could not encode the comparison GIF."));
    }
    // A request that arrived during the last steps still discards the finished bytes.
    stopWhenCancelled(cancelled);
    return bytes;
}

} // namespace vesk
