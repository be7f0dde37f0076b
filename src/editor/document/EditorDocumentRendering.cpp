// Rendering of EditorDocument: the base image with its marks (cached at one scale), the framed picture,
// and the zoom of magnified callouts.
#include "editor/document/EditorDocument.h"

#include "editor/document/AnnotationRenderer.h"
#include "editor/document/EditorGeometry.h"
#include "editor/tools/OverlayImages.h"
#include "library/ImageTools.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

double renderScale(double scale)
{
    if (std::isnan(scale)) return 1;
    return std::clamp(scale, 0.02, 1.0);
}

} // namespace

void EditorDocument::drawAnnotations(const QList<Annotation>& annotations, QPainter& painter)
{
    AnnotationRenderer::drawAnnotations(annotations, painter, m_base.width(), m_base.height(), [this](const OverlayAsset& asset) {
        if (const auto cached = m_overlayCache.find(asset.id)) return *cached;
        const std::optional<QImage> picture = OverlayImages::decode(asset);
        if (!picture) return QImage();
        m_overlayCache.insert(asset.id, *picture);
        return *picture;
    });
}

// The base image with the given marks, in a fresh bitmap at the scale.
std::optional<QImage> EditorDocument::drawnPicture(const QList<Annotation>& marks, double scale)
{
    const int width = m_base.width();
    const int height = m_base.height();
    if (width < 1 || height < 1) return std::nullopt;
    const int pixelWidth = std::max(int(std::ceil(scale * width)), 1);
    const int pixelHeight = std::max(int(std::ceil(scale * height)), 1);
    std::optional<QImage> bitmap = ImageTools::context(pixelWidth, pixelHeight);
    if (!bitmap) return std::nullopt;
    QPainter painter(&*bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(double(pixelWidth) / width, double(pixelHeight) / height);
    painter.drawImage(QRectF(0, 0, width, height), m_base);
    drawAnnotations(marks, painter);
    painter.end();
    return bitmap;
}

std::optional<QImage> EditorDocument::renderAnnotations(const std::optional<Annotation>& extra, double scale,
                                                        const std::optional<QUuid>& omittingText)
{
    const double s = renderScale(scale);
    if (omittingText) {
        QList<Annotation> marks;
        for (const Annotation& mark : m_annotations) {
            if (!(mark.id == *omittingText && mark.tool == EditTool::text)) marks.append(mark);
        }
        if (extra) marks.append(*extra);
        return drawnPicture(marks, s);
    }

    // A cover being drawn must already show black inside every callout, so the cache cannot serve it.
    const auto isCallout = [](const Annotation& mark) { return mark.tool == EditTool::magnify; };
    if (extra && extra->tool == EditTool::redact && std::any_of(m_annotations.begin(), m_annotations.end(), isCallout)) {
        QList<Annotation> marks = m_annotations;
        marks.append(*extra);
        return drawnPicture(marks, s);
    }

    if (!m_annotationCache || m_annotationCache->first != s) {
        m_annotationCache.reset();
        std::optional<QImage> picture = drawnPicture(m_annotations, s);
        if (!picture) return std::nullopt;
        m_annotationCache = std::make_pair(s, *picture);
    }
    if (!extra) return m_annotationCache->second;

    // The mark being drawn goes over a copy of the cached picture; the covers are filled again after it.
    QImage picture = m_annotationCache->second.copy();
    QPainter painter(&picture);
    painter.scale(double(picture.width()) / m_base.width(), double(picture.height()) / m_base.height());
    drawAnnotations({*extra}, painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Annotation& mark : m_annotations) {
        const QRectF cover = mark.box();
        if (mark.tool == EditTool::redact && EditorGeometry::finite(cover)) painter.fillRect(QRectF(cover.toAlignedRect()), Qt::black);
    }
    painter.end();
    return picture;
}

std::optional<QImage> EditorDocument::render(const std::optional<Annotation>& extra, double scale,
                                             const std::optional<QUuid>& omittingText)
{
    const std::optional<QImage> picture = renderAnnotations(extra, scale, omittingText);
    if (!picture) return std::nullopt;
    CapturePresentation framing;
    framing.background = m_background;
    framing.padding = m_padding;
    framing.radius = m_radius;
    framing.shadow = m_shadow;
    framing.customImage = m_customBackground;
    return framing.render(*picture, renderScale(scale));
}

void EditorDocument::setMagnifierZoom(double zoom, bool recordUndo)
{
    if (!std::isfinite(zoom)) return;
    const std::optional<Annotation> callout = selectedMagnifier();
    if (!callout) return;
    const qsizetype index = indexOf(callout->id);
    if (index < 0) return;
    const double clamped = std::clamp(zoom, 1.5, 8.0);
    if (clamped == m_annotations[index].effectiveMagnification()) return;
    if (recordUndo) checkpoint();
    Annotation changed = m_annotations[index];
    changed.magnification = clamped;
    replaceAnnotation(index, changed);
}

} // namespace vesk
