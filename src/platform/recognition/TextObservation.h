#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace vesk {

// One text line a recogniser found, with boxes normalized to the picture (0...1, origin at the bottom-left).
struct TextObservation {
    QRectF box;
    QString text;
    // 0...1.
    double confidence = 0;
    // One entry per word of the line, in reading order; none where no box is known.
    QList<std::optional<QRectF>> words;
};

} // namespace vesk
