// Whole-image transforms of EditorDocument: resize, rotate and flip of the flattened image.
#include "editor/document/EditorDocument.h"

#include "library/ImageTools.h"
#include "library/VeskError.h"

#include <QTransform>

#include <algorithm>

namespace vesk {

// Expects an image with the marks already painted in. The checkpoint comes first so that undo
// brings back the old base and its editable marks; the marks are then emptied, or they would be
// drawn a second time over the new base.
void EditorDocument::commitTransform(const QImage& image, bool clearSelection)
{
    checkpoint();
    setBase(image);
    setAnnotations({});
    if (clearSelection) {
        setSelectedID(std::nullopt);
        setChoosingMagnifierSource(false);
    }
    setRevision(m_revision + 1);
}

// The height follows from the width and is at least 1: a 4000 by 3 image resized to width 100
// gives 0.075, which truncates to 0 and is raised to 1.
void EditorDocument::resize(qint64 width)
{
    if (width < 1 || width > 32000) {
        setInfo(QStringLiteral("Choose a width between 1 and 32,000 pixels."));
        return;
    }
    const std::optional<QImage> image = flattened();
    if (!image) return;
    // The aspect is kept up to the truncation of the height.
    const qint64 height = std::max<qint64>(qint64(double(width) * image->height() / image->width()), 1);
    // Committed only after the try block, so a failed resize reports its error and leaves the
    // document and its undo history untouched.
    QImage scaled;
    try {
        scaled = ImageTools::resize(*image, width, height);
    } catch (const std::exception& error) {
        setInfo(describe(error));
        return;
    }
    commitTransform(scaled, false);
}

void EditorDocument::rotate()
{
    const std::optional<QImage> image = flattened();
    if (!image) return;
    // A quarter turn counterclockwise: the top edge becomes the left edge.
    const QImage turned = image->transformed(QTransform().rotate(-90));
    // Qt returns a null image when it cannot allocate the result; the document then stays as it
    // was.
    if (turned.isNull()) return;
    commitTransform(turned, false);
}

void EditorDocument::flip(bool horizontal)
{
    if (m_processingPixels) return;
    const std::optional<QImage> image = flattened();
    if (!image) return;
    // Exactly one axis is mirrored: true swaps left and right, false swaps top and bottom.
    const QImage mirrored = image->mirrored(horizontal, !horizontal);
    if (mirrored.isNull()) return;
    commitTransform(mirrored, true);
    setInfo(horizontal ? QStringLiteral("Flipped horizontally. Undo restores editable annotations.")
                       : QStringLiteral("Flipped vertically. Undo restores editable annotations."));
}

} // namespace vesk
