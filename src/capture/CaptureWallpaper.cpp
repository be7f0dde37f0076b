/*
 * Prepares the picture that stands in for the desktop and paints it at a display's pixel size.
 * Preparation ends early with no value unless the clean desktop and the custom image are both
 * chosen; otherwise it finds the display again, awaits the picture and joins the two in one
 * object, from which the canvas can then be drawn.
 */
#include "capture/CaptureWallpaper.h"

#include "library/BackgroundImages.h"
#include "library/InBackground.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"

#include <QDir>
#include <QPainter>

namespace vesk {

CaptureWallpaper::CaptureWallpaper(QImage image, ScreenDisplay display)
    : image_(std::move(image))
    , display_(std::move(display))
{
}

QCoro::Task<std::optional<CaptureWallpaper>> CaptureWallpaper::prepare(ScreenDisplay display, CaptureSettings settings,
                                                                       QString libraryFolder)
{
    if (!settings.cleanDesktop || settings.captureBackground != QLatin1String("Custom image")) co_return std::nullopt;

    // Looked up afresh by id, so the wallpaper carries the display's present geometry and not the
    // caller's older copy.
    std::optional<ScreenDisplay> current;
    for (const ScreenDisplay& attached : Platform::displayList().displays()) {
        if (attached.id == display.id) current = attached;
    }
    if (!current) throw VeskError(QStringLiteral("The selected display disconnected. Try the capture again."));

    const QString path = QDir(libraryFolder).filePath(QStringLiteral("Assets/CaptureBackground.png"));
    QCoro::Task<QImage> loading = inBackground([path] { return BackgroundImages::load(path); });
    QImage picture = co_await std::move(loading);
    co_return CaptureWallpaper(std::move(picture), *current);
}

QImage CaptureWallpaper::drawn() const
{
    QImage canvas(display_.nativeRect.size(), QImage::Format_RGB32);
    // The canvas has no alpha channel, so white is what shows through transparent parts of the
    // picture.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(BackgroundImages::fillRect(image_.size(), QRectF(QPointF(0, 0), canvas.size())), image_);
    return canvas;
}

} // namespace vesk
