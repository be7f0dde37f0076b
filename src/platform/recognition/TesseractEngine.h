#pragma once

#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

namespace tesseract {
class TessBaseAPI;
}

namespace vesk {

// The Tesseract engine of the calling thread, with the English data, started on first use. An engine must
// never be shared between threads, so each thread gets its own.
class TesseractEngine {
public:
    // Throws PlatformError when the engine or its data is missing.
    static tesseract::TessBaseAPI& forThisThread();
    // How a picture was handed to the engine: enlarged `scale` times, on a margin of `margin` engine pixels.
    struct Placement {
        int scale = 1;
        int margin = 0;
        QRect page; // what the engine has, in its pixels
        QImage handed; // what the engine was handed before any area was blanked
        // An engine box (edges included) in pixels of the picture.
        QRectF inPicture(const QRect& box) const;
        // An area of the picture in engine pixels, covering every pixel it touches.
        QRect inEngine(const QRectF& area) const;
    };
    // Hands an 8-bit grey picture to the engine, enlarged `scale` times (by default doubled when it is small), on a
    // margin of its own background: the engine drops words that touch the picture's edge (a terminal's first
    // column). The `blank` areas (engine pixels of an earlier placement) are filled each with the ground around
    // it. The engine keeps a copy of its own, so the picture is not needed once this returns.
    static Placement setPage(tesseract::TessBaseAPI& api, const QImage& page, const QList<QRect>& blank = {},
                             std::optional<int> scale = std::nullopt);
    // Hands the engine the page of an earlier placement again, `blank` areas filled, without enlarging it again.
    static void setPage(tesseract::TessBaseAPI& api, const Placement& placement, const QList<QRect>& blank = {});
};

} // namespace vesk
