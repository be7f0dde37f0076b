/*
 * Reads a backdrop picture, turning a failed read into a VeskError, and works out where it covers
 * a canvas.
 */
#include "library/BackgroundImages.h"

#include "library/VeskError.h"
#include "platform/ImageInput.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr int maxBackgroundSide = 8192;

} // namespace

QImage BackgroundImages::load(const QString& path)
{
    std::optional<QImage> picture = ImageInput::read(path, maxBackgroundSide);
    if (!picture) throw VeskError(QStringLiteral("Choose a readable PNG, JPEG, HEIC or TIFF background."));
    return *picture;
}

QRectF BackgroundImages::fillRect(const QSizeF& imageSize, const QRectF& canvas)
{
    // Written as negated comparisons so that NaN sides are turned away too.
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0) || !(canvas.width() > 0) || !(canvas.height() > 0)) {
        return {};
    }
    // The larger ratio leaves no gap: 400x200 on a 100x100 canvas gives k = 0.5, so 200x100,
    // overhanging 50 at left and right.
    const double k = std::max(canvas.width() / imageSize.width(), canvas.height() / imageSize.height());
    const QSizeF size = imageSize * k;
    return QRectF(canvas.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace vesk
