#pragma once

#include "library/CaptureItem.h"

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vesk {

// The picture of the panel's preview tile: a screenshot's cached thumbnail, or a recording's first frame
// (upright, at most 760 × 760 pixels) with its duration. Decoding never happens on the main thread.
class QuickAccessMedia {
public:
    static constexpr int maximumSide = 760;

    struct Preview {
        std::optional<QImage> picture;
        // Seconds, only for a recording whose duration is known, positive and finite.
        std::optional<double> duration;
    };

    using Cancel = std::shared_ptr<const std::atomic<bool>>;

    // Never fails: what cannot be read is left out. A recording's load cancelled after its frame gives
    // neither picture nor duration.
    static QCoro::Task<Preview> load(CaptureItem item, QString path, Cancel cancel = {});

    // The recording part of `load`, on the calling thread.
    static Preview loadRecording(const QString& path, const Cancel& cancel);
};

} // namespace vesk
