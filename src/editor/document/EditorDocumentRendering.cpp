// Rendering of EditorDocument: the base image with its marks (cached at one scale), the framed picture,
// and the zoom of magnified callouts.
#include "editor/document/EditorDocument.h"

#include "editor/document/AnnotationRenderer.h"
#include "editor/document/AnnotationStrokes.h"
#include "editor/document/EditorGeometry.h"
#include "editor/tools/OverlayImages.h"
#include "library/ImageTools.h"
#include "library/InBackground.h"

#include <QColorSpace>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// From this size a base is scaled down for the canvas on a worker: smoothing 48 megapixels down holds the
// main thread a tenth of a second and more, and even sampling its nearest pixels takes 10 ms and more.
constexpr qint64 scaledOnAWorkerFrom = 16'000'000;
// A scaling that may be stopped is drawn in bands of about this many pixels, checking between them.
constexpr qint64 pixelsPerBand = 1 << 20;

// The worker that scales bases, one at a time. Not Qt's shared pool: painting on the main thread hands large
// fills to that pool and waits for them, so scalings queued there would hold the window still.
QThreadPool& scalingThread()
{
    static QThreadPool* thread = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        return created;
    }();
    return *thread;
}

double renderScale(double scale)
{
    if (std::isnan(scale)) return 1;
    return std::clamp(scale, 0.02, 1.0);
}

// Marks that darken the whole picture or show the pixels under or around them: a change near them reaches
// beyond the changed mark.
bool readsAround(const Annotation& mark)
{
    return mark.tool == EditTool::spotlight || mark.tool == EditTool::pixelate || mark.tool == EditTool::magnify;
}

// Where a mark can leave paint, in image pixels: its geometry with the line width and the antialiased edge
// around it. None for marks whose paint reaches further (text, pictures, labels) or is not finite.
std::optional<QRectF> paintedBounds(const Annotation& mark)
{
    if (!std::isfinite(mark.width)) return std::nullopt;
    QRectF bounds;
    switch (mark.tool) {
    case EditTool::line:
    case EditTool::rectangle:
    case EditTool::ellipse:
    case EditTool::redact:
        bounds = mark.box();
        break;
    case EditTool::arrow: {
        const AnnotationStrokes::Arrow arrow = AnnotationStrokes::arrow(mark);
        bounds = arrow.shaft.controlPointRect() | arrow.openHead.controlPointRect() | arrow.solidHead.controlPointRect();
        break;
    }
    case EditTool::pen:
        // Smoothed strokes run through the midpoints between samples, never outside the samples' hull.
        bounds = QPolygonF(mark.points).boundingRect();
        break;
    case EditTool::highlight:
        for (const QRectF& rect : mark.effectiveHighlightRects()) bounds |= rect;
        break;
    default:
        return std::nullopt;
    }
    const double reach = std::abs(mark.width) + 2;
    bounds.adjust(-reach, -reach, reach, reach);
    if (!EditorGeometry::finite(bounds)) return std::nullopt;
    return bounds;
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

// The base image alone, in a fresh bitmap at the scale.
std::optional<QImage> EditorDocument::scaledBase(const QImage& base, double scale, const std::atomic<bool>* cancel)
{
    const int width = base.width();
    const int height = base.height();
    if (width < 1 || height < 1) return std::nullopt;
    const int pixelWidth = std::max(int(std::ceil(scale * width)), 1);
    const int pixelHeight = std::max(int(std::ceil(scale * height)), 1);
    // At full size a premultiplied sRGB base already is that bitmap: it is shared instead of drawn again.
    if (pixelWidth == width && pixelHeight == height && base.format() == QImage::Format_ARGB32_Premultiplied
        && base.colorSpace() == QColorSpace(QColorSpace::SRgb)) {
        return base;
    }
    std::optional<QImage> bitmap = ImageTools::context(pixelWidth, pixelHeight);
    if (!bitmap) return std::nullopt;
    QPainter painter(&*bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Each band is the same drawing clipped to its rows, so the bands meet without a seam.
    const int bandRows = cancel ? int(std::clamp<qint64>(pixelsPerBand / pixelWidth, 1, pixelHeight)) : pixelHeight;
    for (int top = 0; top < pixelHeight; top += bandRows) {
        if (cancel && cancel->load()) return std::nullopt;
        painter.setClipRect(QRect(0, top, pixelWidth, bandRows));
        painter.scale(double(pixelWidth) / width, double(pixelHeight) / height);
        painter.drawImage(QRectF(0, 0, width, height), base);
        painter.resetTransform();
    }
    return bitmap;
}

// The marks drawn over a picture of the base at some scale.
void EditorDocument::drawAnnotations(const QList<Annotation>& marks, QImage& picture)
{
    // A painter takes a picture of its own first: with nothing to draw, the picture stays shared with the
    // base, which saves copying a large capture as its editor opens.
    if (marks.isEmpty()) return;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(double(picture.width()) / m_base.width(), double(picture.height()) / m_base.height());
    drawAnnotations(marks, painter);
}

// The base image with the given marks, in a fresh bitmap at the scale.
std::optional<QImage> EditorDocument::drawnPicture(const QList<Annotation>& marks, double scale)
{
    std::optional<QImage> bitmap = scaledBase(m_base, scale);
    if (bitmap) drawAnnotations(marks, *bitmap);
    return bitmap;
}

bool EditorDocument::patchAnnotationCache()
{
    AnnotationCache& cache = *m_annotationCache;
    if (cache.marks.size() != m_annotations.size()) return false;
    if (std::any_of(cache.marks.begin(), cache.marks.end(), readsAround)
        || std::any_of(m_annotations.begin(), m_annotations.end(), readsAround)) {
        return false;
    }
    const QTransform toPicture = QTransform::fromScale(double(cache.picture.width()) / m_base.width(),
                                                       double(cache.picture.height()) / m_base.height());
    QRectF changed;
    for (qsizetype i = 0; i < m_annotations.size(); ++i) {
        if (cache.marks[i] == m_annotations[i]) continue;
        for (const Annotation* mark : {&cache.marks[i], &m_annotations[i]}) {
            const std::optional<QRectF> bounds = paintedBounds(*mark);
            if (!bounds) return false;
            changed |= *bounds;
        }
    }
    cache.marks = m_annotations;
    // A pixel more on each side takes in the smoothing of the scaled base along the edge.
    const QRect area = toPicture.mapRect(changed).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(cache.picture.rect());
    if (changed.isEmpty() || area.isEmpty()) return true;

    QList<Annotation> touching;
    for (const Annotation& mark : m_annotations) {
        const std::optional<QRectF> bounds = paintedBounds(mark);
        if (!bounds || toPicture.mapRect(*bounds).intersects(QRectF(area))) touching.append(mark);
    }
    QPainter painter(&cache.picture);
    painter.setClipRect(area);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), cache.base, area);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(toPicture);
    drawAnnotations(touching, painter);
    return true;
}

std::optional<QImage> EditorDocument::cacheBase(double scale, bool& scaling)
{
    scaling = false;
    if (scale >= 1 || qint64(m_base.width()) * m_base.height() < scaledOnAWorkerFrom) return scaledBase(m_base, scale);
    const qint64 source = m_base.cacheKey();
    if (!m_scaledBase || m_scaledBase->scale != scale || m_scaledBase->source != source) {
        m_scaledBase = ScaledBase{scale, source, false, std::nullopt};
        // Only the latest zoom's scale is made: a scaling for an earlier one stops, and its worker turns to
        // this one.
        if (m_scalingCancel) *m_scalingCancel = true;
        else scaleBaseInBackground();
    }
    if (!m_scaledBase->done) {
        scaling = true;
        return std::nullopt;
    }
    // The cache holds it from here on.
    return std::exchange(m_scaledBase, std::nullopt)->image;
}

QCoro::Task<> EditorDocument::scaleBaseInBackground()
{
    QPointer<EditorDocument> self(this);
    // A base replaced since it was asked for is asked for again by the next render.
    while (m_scaledBase && !m_scaledBase->done && m_scaledBase->source == m_base.cacheKey()) {
        const double scale = m_scaledBase->scale;
        const qint64 source = m_scaledBase->source;
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        m_scalingCancel = cancel;
        QCoro::Task<std::optional<QImage>> scaling
            = inBackground([base = m_base, scale, cancel] { return scaledBase(base, scale, cancel.get()); }, &scalingThread());
        std::optional<QImage> image = co_await std::move(scaling);
        if (!self) co_return;
        m_scalingCancel.reset();
        // A later scale or another base asked for meanwhile takes its place. A scaling stopped for a later
        // zoom made nothing, also when the zoom has come back to its scale since.
        const bool stopped = !image && *cancel;
        if (!stopped && m_scaledBase && m_scaledBase->scale == scale && m_scaledBase->source == source) {
            m_scaledBase->done = true;
            m_scaledBase->image = std::move(image);
            Q_EMIT scaledBaseReady();
        }
    }
}

std::optional<std::pair<QImage, double>> EditorDocument::annotatedPicture(const std::optional<Annotation>& extra, double scale,
                                                                          const std::optional<QUuid>& omittingText)
{
    const double s = renderScale(scale);
    const auto at = [s](std::optional<QImage> picture) -> std::optional<std::pair<QImage, double>> {
        if (!picture) return std::nullopt;
        return std::pair{std::move(*picture), s};
    };
    if (omittingText) {
        QList<Annotation> marks;
        for (const Annotation& mark : m_annotations) {
            if (!(mark.id == *omittingText && mark.tool == EditTool::text)) marks.append(mark);
        }
        if (extra) marks.append(*extra);
        return at(drawnPicture(marks, s));
    }

    // A cover being drawn must already show black inside every callout, so the cache cannot serve it.
    const auto isCallout = [](const Annotation& mark) { return mark.tool == EditTool::magnify; };
    if (extra && extra->tool == EditTool::redact && std::any_of(m_annotations.begin(), m_annotations.end(), isCallout)) {
        QList<Annotation> marks = m_annotations;
        marks.append(*extra);
        return at(drawnPicture(marks, s));
    }

    if (!m_annotationCache || m_annotationCache->scale != s) {
        bool scaling = false;
        std::optional<QImage> base = cacheBase(s, scaling);
        if (!scaling) {
            m_annotationCache.reset();
            if (!base) return std::nullopt;
            m_annotationCache = AnnotationCache{s, *base, m_annotations, *base};
            drawAnnotations(m_annotations, m_annotationCache->picture);
        } else if (!m_annotationCache) {
            // A picture opened just now shows once the worker has made it, with the marks made meanwhile; a
            // picture at the scale before stays on for a zoom.
            return std::nullopt;
        }
    }
    if (m_annotationCache->marks != m_annotations && !patchAnnotationCache()) {
        // Drawn whole again, over the base kept at this scale.
        m_annotationCache->picture = m_annotationCache->base;
        m_annotationCache->marks = m_annotations;
        drawAnnotations(m_annotations, m_annotationCache->picture);
    }
    if (!extra) return std::pair{m_annotationCache->picture, m_annotationCache->scale};

    // The mark being drawn goes over a copy of the cached picture; the covers are filled again after it.
    QImage picture = m_annotationCache->picture.copy();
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
    return std::pair{std::move(picture), m_annotationCache->scale};
}

std::optional<QImage> EditorDocument::renderAnnotations(const std::optional<Annotation>& extra, double scale,
                                                        const std::optional<QUuid>& omittingText)
{
    std::optional<std::pair<QImage, double>> picture = annotatedPicture(extra, scale, omittingText);
    if (!picture) return std::nullopt;
    return std::move(picture->first);
}

std::optional<QImage> EditorDocument::render(const std::optional<Annotation>& extra, double scale,
                                             const std::optional<QUuid>& omittingText)
{
    const std::optional<std::pair<QImage, double>> picture = annotatedPicture(extra, scale, omittingText);
    if (!picture) return std::nullopt;
    return content().framing.render(picture->first, picture->second);
}

std::optional<QImage> EditorDocument::framedPicture(const Content& content)
{
    std::optional<QImage> picture = scaledBase(content.base, 1);
    if (!picture) return std::nullopt;
    QPainter painter(&*picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The document's picture cache belongs to the main thread: pictures of image marks are decoded afresh.
    AnnotationRenderer::drawAnnotations(content.annotations, painter, content.base.width(), content.base.height(),
                                        [](const OverlayAsset& asset) { return OverlayImages::decode(asset).value_or(QImage()); });
    painter.end();
    return content.framing.render(*picture, 1);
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
