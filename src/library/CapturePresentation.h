#pragma once

#include <QImage>
#include <QString>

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
};

} // namespace vesk
