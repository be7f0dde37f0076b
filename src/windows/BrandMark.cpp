/*
 * Paints a cached logo image stretched over the whole widget, whatever its proportions.
 */
#include "windows/BrandMark.h"

#include "ui/Brand.h"

#include <QPainter>

namespace vesk {

BrandMark::BrandMark(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize BrandMark::sizeHint() const
{
    return {drawnSize, drawnSize};
}

void BrandMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = devicePixelRatioF();
    // A resize keeps the cached image and only rescales it; a screen with another pixel ratio
    // needs a new one of matching density.
    if (logo_.isNull() || logo_.devicePixelRatio() != ratio) {
        logo_ = Brand::image(drawnSize, false, false, ratio);
        logo_.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QRectF(rect()), logo_);
}

} // namespace vesk
