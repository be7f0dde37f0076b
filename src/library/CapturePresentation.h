#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesk {

// How a capture is framed on a backdrop: background name, margin, corner radius, shadow and an optional
// custom picture.
struct CapturePresentation {
    QString background;
    double padding = 0;
    double radius = 0;
    bool shadow = false;
    std::optional<QImage> customImage;

    // The backdrop names in the order pickers list them: "None", "Transparent", "Mint", "Midnight", "Sunset",
    // "Paper", "Custom image".
    static const QStringList& backgrounds();

    // The image framed on its backdrop; the input image itself (shared, not copied) for "None"; nothing
    // when the frame cannot be drawn (non-finite padding, radius or scale, a canvas outside the bitmap
    // limits, "Custom image" without a picture). `scale` (clamped to 0.02...1) shrinks margin, radius and
    // shadow for previews. Names other than the listed ones draw the Midnight gradient.
    std::optional<QImage> render(const QImage& image, double scale) const;
};

} // namespace vesk
