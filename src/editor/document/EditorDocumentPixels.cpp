// Pixel operations of EditorDocument: the background pixel task and its callers (smart selection, object
// erase), the crop cut, and the callout source.
#include "editor/document/EditorDocument.h"

#include "editor/document/EditorGeometry.h"
#include "editor/tools/ImageRegions.h"
#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vesk {

// The image with its marks drawn in, at scale 1. It is empty when rendering fails, and callers
// here then stop without a change.
std::optional<QImage> EditorDocument::flattened()
{
    return renderAnnotations(std::nullopt, 1, std::nullopt);
}

// Runs one operation at a time on a flattened copy of the image; a call made during another run is
// dropped. The result is applied only if this run is still the current one and the revision has
// not moved.
QCoro::Task<> EditorDocument::processPixels(QString message, PixelOperation operation)
{
    if (m_processingPixels) co_return;
    const std::optional<QImage> image = flattened();
    if (!image) co_return;
    // The token tells whether this run still owns the processing state, the revision whether the
    // document was edited meanwhile. They are tested separately after the wait.
    const QUuid token = QUuid::createUuid();
    const int startRevision = m_revision;
    m_pixelOperationID = token;
    setProcessingPixels(true);
    setInfo(message);

    // Shared by the document and the worker, so the worker can still read the flag if the document
    // goes away first.
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    QCoro::Task<PixelResult> working = inBackground([operation = std::move(operation), image = *image, cancel] {
        return operation(image, [&cancel] { return cancel->load(); });
    });
    m_pixelCancel = cancel;
    // The document may be deleted during the wait, so self has to be tested before any member is
    // read. The order of the test after the wait matters for that reason.
    QPointer<EditorDocument> self(this);
    std::optional<PixelResult> result;
    std::optional<QString> error;
    bool cancelled = false;
    try {
        result = co_await std::move(working);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const std::exception& failure) {
        error = describe(failure);
    }
    // If another run has taken over, it owns the flags and the info text, so this one leaves
    // without touching them.
    if (!self || m_pixelOperationID != token) co_return;

    if (result) {
        if (m_revision != startRevision) {
            setInfo(QStringLiteral("The image changed. Please try again."));
        } else {
            // Applying can throw too, as addOverlay() does over budget; the error is then shown
            // like one from the worker.
            try {
                applyPixelResult(*result);
            } catch (const std::exception& failure) {
                error = describe(failure);
            }
        }
    }
    if (cancelled) setInfo(QStringLiteral("Canceled. Your screenshot is unchanged."));
    if (error) setInfo(*error);
    // Tested again because the calls above may have ended this run or let another begin, whose
    // state must not be cleared here.
    if (m_pixelOperationID != token) co_return;
    m_pixelCancel.reset();
    m_pixelOperationID.reset();
    // Comes last, so that anything reacting to the end of processing finds the token and cancel
    // flag already gone.
    setProcessingPixels(false);
}

void EditorDocument::applyPixelResult(const PixelResult& result)
{
    if (const auto* selection = std::get_if<ImageRegions::Selection>(&result)) {
        setRegionSelection(*selection);
        setInfo(QStringLiteral("Selected bounds: %1 × %2 px. Enter crops; Escape clears.")
                    .arg(qint64(selection->bounds.width()))
                    .arg(qint64(selection->bounds.height())));
    } else if (const auto* erased = std::get_if<Erased>(&result)) {
        // Taken before the base is replaced, so that undo brings back both the picture and its
        // separate marks.
        checkpoint();
        setBase(erased->image);
        // The operation worked on the flattened image, so the marks are already part of the new
        // base and would be drawn twice if kept.
        setAnnotations({});
        setSelectedID(std::nullopt);
        setChoosingMagnifierSource(false);
        setRegionSelection(std::nullopt);
        setInfo(QStringLiteral("Object erased. Existing edits were flattened. Undo restores them."));
    } else if (const auto* overlay = std::get_if<OverlayReady>(&result)) {
        addOverlay(overlay->prepared, overlay->center);
    }
}

QCoro::Task<> EditorDocument::selectRegion(QPointF point)
{
    if (m_processingPixels) co_return;
    setTool(EditTool::smartSelect);
    // Clears the old region before the search, so a canceled or failed one does not leave it
    // standing as if it were the new result.
    setRegionSelection(std::nullopt);
    setSelectedID(std::nullopt);
    setChoosingMagnifierSource(false);
    // Limits the tolerance to 0–64 and drops the fraction, so 20.7 becomes 20; a non-finite
    // setting falls back to 12.
    const int tolerance = std::isfinite(m_selectionTolerance) ? int(std::clamp(m_selectionTolerance, 0.0, 64.0)) : 12;
    // Named first: temporaries inside a co_await expression are not safe with every compiler.
    PixelOperation operation = [point, tolerance](const QImage& image, const std::function<bool()>& cancelled) -> PixelResult {
        return ImageRegions::select(image, point, tolerance, cancelled);
    };
    co_await processPixels(QStringLiteral("Finding the connected color area…"), std::move(operation));
}

QCoro::Task<> EditorDocument::erase(QRectF rect)
{
    QList<QRectF> covers;
    // In the flattened image a redaction is just pixels, so the boxes are collected here and
    // passed along. The worker gets copies and does not read m_annotations.
    for (const Annotation& mark : m_annotations) {
        if (mark.tool == EditTool::redact) covers.append(mark.box());
    }
    PixelOperation operation = [rect, covers](const QImage& image, const std::function<bool()>& cancelled) -> PixelResult {
        return Erased{ImageRegions::erase(image, rect, covers, cancelled)};
    };
    co_await processPixels(QStringLiteral("Erasing the object…"), std::move(operation));
}

// Reads from the flattened image, so a mark lying over the point gives its own colour.
void EditorDocument::pick(const QPointF& point)
{
    const std::optional<QImage> image = flattened();
    if (!image) return;
    const double x = std::trunc(point.x());
    const double y = std::trunc(point.y());
    // Has to come before the conversion to int, which is undefined for NaN and for values out of
    // range; NaN fails these comparisons.
    if (!(x >= 0 && y >= 0 && x < image->width() && y < image->height())) return;
    // Premultiplied, as a pixel drawn into an RGBA bitmap reads: half-transparent red gives a darker red.
    const QImage pixel = image->copy(int(x), int(y), 1, 1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixel.isNull()) return;
    const QRgb value = reinterpret_cast<const QRgb*>(pixel.constScanLine(0))[0];
    const int r = qRed(value), g = qGreen(value), b = qBlue(value);
    // The ink is stored opaque whatever the alpha of the pixel: red at alpha 128 reads as 128, 0,
    // 0 and becomes #800000.
    setInk(Ink{r / 255.0, g / 255.0, b / 255.0, 1});
    const QString text = QString::asprintf("#%02X%02X%02X", r, g, b);
    Platform::clipboard().setText(text);
    setInfo(text + QStringLiteral(" copied to clipboard."));
}

void EditorDocument::setMagnifierSource(const QPointF& point)
{
    if (!EditorGeometry::finite(point)) return;
    const std::optional<Annotation> callout = selectedMagnifier();
    if (!callout) return;
    const qsizetype index = indexOf(callout->id);
    if (index < 0) return;
    checkpoint();
    Annotation moved = m_annotations[index];
    // Clamped to the image, so a click beyond the border takes the nearest edge point as the
    // source.
    moved.magnifierSource = QPointF(std::clamp(point.x(), 0.0, double(m_base.width())), std::clamp(point.y(), 0.0, double(m_base.height())));
    replaceAnnotation(index, moved);
    setChoosingMagnifierSource(false);
    setInfo(QStringLiteral("Callout source updated."));
}

// Rounds outwards to whole pixels and cuts the flattened image. For x 10.4 and width 20.2 the
// edges become 10 and 31, so partly covered columns are kept.
void EditorDocument::crop(const QRectF& rect)
{
    if (m_processingPixels || !EditorGeometry::finite(rect)) return;
    // A rectangle dragged up or left has negative sides; normalizing it first makes the edge
    // arithmetic below hold.
    const QRectF r = rect.normalized();
    const double left = std::fmax(std::floor(r.x()), 0);
    const double top = std::fmax(std::floor(r.y()), 0);
    const double right = std::fmin(std::ceil(r.x() + r.width()), m_base.width());
    const double bottom = std::fmin(std::ceil(r.y() + r.height()), m_base.height());
    if (right - left < 1 || bottom - top < 1) return;
    const std::optional<QImage> image = flattened();
    if (!image) return;
    const QImage cut = image->copy(int(left), int(top), int(right - left), int(bottom - top));
    if (cut.isNull()) return;
    // Follows every step that can fail, so a crop that gives up leaves no undo step.
    checkpoint();
    setBase(cut);
    setAnnotations({});
    setRevision(m_revision + 1);
    setTool(EditTool::arrow);
    setInfo(QStringLiteral("Cropped to %1 × %2. Undo restores the original.").arg(cut.width()).arg(cut.height()));
}

} // namespace vesk
