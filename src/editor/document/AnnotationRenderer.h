#pragma once

#include <QImage>
#include <QList>

#include <functional>

class QPainter;

namespace vesk {

struct Annotation;
struct OverlayAsset;

// Paints marks onto a bitmap: every tool's look, then the covers again in opaque black so that nothing
// drawn later shows through them.
class AnnotationRenderer {
public:
    // The decoded picture of an image mark; a null image when there is none.
    using OverlayLookup = std::function<QImage(const OverlayAsset&)>;

    // The painter draws on the bitmap (a QImage) with a transform mapping image pixels (top-left origin)
    // onto the whole of it; `width` and `height` are the image size. The painter's state is the same
    // afterwards.
    static void drawAnnotations(const QList<Annotation>& annotations, QPainter& painter, int width, int height,
                                const OverlayLookup& overlayImage);
};

} // namespace vesk
