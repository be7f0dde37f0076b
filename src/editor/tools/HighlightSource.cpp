#include "editor/tools/HighlightSource.h"

#include "editor/document/AnnotationRenderer.h"
#include "editor/tools/OverlayImages.h"
#include "library/CancellationError.h"
#include "library/ImageTools.h"
#include "library/VeskError.h"

#include <QHash>
#include <QPainter>

namespace vesk {

namespace {

void stopWhenSourceCancelled(const std::atomic<bool>& cancelled)
{
    if (cancelled) throw CancellationError();
}

} // namespace

QImage HighlightSource::render(const std::atomic<bool>& cancelled) const
{
    stopWhenSourceCancelled(cancelled);
    if (annotations.isEmpty()) return base;
    std::optional<QImage> bitmap = ImageTools::context(base.width(), base.height());
    if (!bitmap) throw VeskError(QStringLiteral("The image is too large to analyze."));

    // Each embedded picture once; one that does not decode is left out.
    QHash<QUuid, QImage> pictures;
    for (const Annotation& mark : annotations) {
        if (!mark.overlay || pictures.contains(mark.overlay->id)) continue;
        stopWhenSourceCancelled(cancelled);
        if (const std::optional<QImage> picture = OverlayImages::decode(*mark.overlay)) pictures.insert(mark.overlay->id, *picture);
    }
    const AnnotationRenderer::OverlayLookup lookup = [&pictures](const OverlayAsset& asset) { return pictures.value(asset.id); };
    {
        QPainter painter(&*bitmap);
        painter.drawImage(QPointF(0, 0), base);
        AnnotationRenderer::drawAnnotations(annotations, painter, base.width(), base.height(), lookup);
    }
    stopWhenSourceCancelled(cancelled);
    if (bitmap->isNull()) throw VeskError(QStringLiteral("Could not prepare the image."));
    return *bitmap;
}

} // namespace vesk
