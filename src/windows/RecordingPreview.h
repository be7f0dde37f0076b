#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vesk {

// The first picture of a recording for its library card, decoded off the main thread at most 600 × 400
// pixels, upright. At most two recordings decode at once, however many cards ask, and a file that stays as it
// is is decoded once.
class RecordingPreview {
public:
    static constexpr QSize maximumSize{600, 400};

    // Nothing when the file is not a readable video or the request was cancelled before it finished.
    static QCoro::Task<std::optional<QImage>> firstFrame(QString path, std::shared_ptr<const std::atomic<bool>> cancel);
};

} // namespace vesk
