/*
 * Renders the before and after frames of a comparison from one frozen editor state. The compared
 * overlay and the backdrop's numbers are checked first, then the frame size is worked out, then
 * the overlay pictures are decoded within the budgets. One lambda draws both frames from those
 * shared pictures and leaves the compared overlay out of the first.
 */
#include "editor/tools/ComparisonSnapshot.h"

#include "editor/document/AnnotationRenderer.h"
#include "editor/tools/ComparisonGIF.h"
#include "editor/tools/OverlayImages.h"
#include "library/CancellationError.h"
#include "library/ImageTools.h"
#include "library/VeskError.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Both budgets cover all distinct pictures of a render together: 32 million decoded pixels and 64
// × 1024 × 1024 bytes of PNG data.
constexpr double comparisonPixelBudget = 32'000'000;
constexpr qint64 comparisonByteBudget = 67'108'864;

// An empty function means the render cannot be cancelled. It is tested first because calling an
// empty std::function throws.
void stopRenderWhenCancelled(const std::function<bool()>& cancelled)
{
    if (cancelled && cancelled()) throw CancellationError();
}

[[noreturn]] void overlayNotVisible()
{
    throw VeskError(QStringLiteral("Select an image overlay that is visible on your screenshot."));
}

[[noreturn]] void tooManyImages()
{
    throw VeskError(QStringLiteral("There are too many embedded images to export. Remove an overlay and try again."));
}

} // namespace

ComparisonFrames ComparisonSnapshot::render(const std::function<bool()>& cancelled) const
{
    stopRenderWhenCancelled(cancelled);
    const auto compared = std::find_if(annotations.begin(), annotations.end(), [this](const Annotation& mark) {
        return mark.id == overlayID && mark.tool == EditTool::image;
    });
    if (compared == annotations.end() || !compared->overlay) overlayNotVisible();
    // Start and end can be any two opposite corners, so the box is taken from their minimum and
    // their distance.
    const double left = std::min(compared->start.x(), compared->end.x());
    const double top = std::min(compared->start.y(), compared->end.y());
    const double width = std::abs(compared->end.x() - compared->start.x());
    const double height = std::abs(compared->end.y() - compared->start.y());
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height) || !(width > 0)
        || !(height > 0)) {
        overlayNotVisible();
    }
    // An overlay that only touches the image's edge shows nothing of itself.
    if (!(left < base.width() && left + width > 0 && top < base.height() && top + height > 0)) overlayNotVisible();
    if (!std::isfinite(presentation.padding) || !std::isfinite(presentation.radius)) {
        throw VeskError(QStringLiteral("Choose a valid background before exporting."));
    }

    // Padding lies on both sides, so it counts twice, at most 500 each: 60 gives a margin of 120.
    // Negative padding counts as none.
    const double margin = presentation.background == QLatin1String("None") || presentation.padding < 0
                              ? 0
                              : 2 * std::min(presentation.padding, 500.0);
    // The margin shares the side limit with the image. With a limit of 2560, a 5000 × 3000 base
    // and a margin of 120 give 2560 / 5120 = 0.5, so a 2500 × 1500 frame.
    const double scale = std::min(ComparisonFrames::maximumSide / (margin + std::max(base.width(), base.height())), 1.0);
    const int frameWidth = std::max(int(std::floor(scale * base.width())), 1);
    const int frameHeight = std::max(int(std::floor(scale * base.height())), 1);

    // Each picture once, however many marks share it; the budgets bound the work before any decoding.
    QHash<QUuid, QImage> pictures;
    double pixels = 0;
    qint64 bytes = 0;
    for (const Annotation& mark : annotations) {
        if (mark.tool != EditTool::image) continue;
        stopRenderWhenCancelled(cancelled);
        if (!mark.overlay || pictures.contains(mark.overlay->id)) continue;
        const OverlayAsset& asset = *mark.overlay;
        // Multiplied as doubles, so large sides cannot overflow an integer.
        pixels += double(asset.width) * double(asset.height);
        if (pixels > comparisonPixelBudget) tooManyImages();
        // Compared with what is left of the budget before adding, so `bytes` stays within it and
        // the sum cannot overflow.
        if (asset.png.size() > comparisonByteBudget - bytes) tooManyImages();
        bytes += asset.png.size();
        const std::optional<QImage> picture = OverlayImages::decode(asset);
        if (!picture) throw VeskError(QStringLiteral("An embedded image could not be read. Add it again before exporting."));
        pictures.insert(asset.id, *picture);
    }
    const AnnotationRenderer::OverlayLookup lookup = [&pictures](const OverlayAsset& asset) {
        return pictures.value(asset.id);
    };

    const auto frame = [&](bool showOverlay) {
        stopRenderWhenCancelled(cancelled);
        QList<Annotation> marks;
        for (const Annotation& mark : annotations) {
            // Each frame gets its own list, so the opacity can be changed below without touching
            // the snapshot's marks.
            if (showOverlay || mark.id != overlayID) marks.append(mark);
        }
        // The before frame has no such mark, so nothing is changed there.
        const auto shown = std::find_if(marks.begin(), marks.end(), [this](const Annotation& mark) { return mark.id == overlayID; });
        if (shown != marks.end()) shown->opacity = 1.0;

        std::optional<QImage> bitmap = ImageTools::context(frameWidth, frameHeight);
        if (!bitmap) throw VeskError(QStringLiteral("Could not prepare the comparison."));
        {
            // The inner block ends the painter before the bitmap is read below.
            QPainter painter(&*bitmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Base and marks are both drawn in base pixels. Each axis has its own factor because
            // the two sides were rounded down separately.
            painter.scale(double(frameWidth) / base.width(), double(frameHeight) / base.height());
            painter.drawImage(QRectF(0, 0, base.width(), base.height()), base);
            AnnotationRenderer::drawAnnotations(marks, painter, base.width(), base.height(), lookup);
        }
        const QString backdropFailed = QStringLiteral("Could not render this background. Choose another background and try again.");
        if (bitmap->isNull()) throw VeskError(backdropFailed);
        // The backdrop gets the scale as well, because its padding is given in base pixels while
        // the bitmap is already scaled.
        const std::optional<QImage> framed = presentation.render(*bitmap, scale);
        if (!framed) throw VeskError(backdropFailed);
        return ComparisonGIF::opaque(*framed);
    };
    QImage before = frame(false);
    QImage after = frame(true);
    stopRenderWhenCancelled(cancelled);
    return ComparisonFrames(std::move(before), std::move(after));
}

} // namespace vesk
