#pragma once

#include "editor/tools/HighlightDetecting.h"
#include "platform/recognition/TextObservation.h"

#include <QImage>

#include <functional>

namespace vesk {

// Text detection on this machine: the flattened source read tile by tile by the platform's recogniser,
// line boxes tightened to their ink, lines of overlapping tiles merged. All detections of the application
// run one at a time on one worker thread, which keeps its recognition engine between them.
class LocalHighlightDetector : public HighlightDetecting {
public:
    using Reader = std::function<QList<TextObservation>(const QImage& tile, const std::atomic<bool>& stop)>;

    static constexpr double leastConfidence = 0.35;
    static constexpr qsizetype mostLines = 8000;
    static constexpr qsizetype mostWords = 64000;

    // `reader` recognises one tile; the platform's Tesseract reader unless a test gives another.
    explicit LocalHighlightDetector(Reader reader = {});

    QCoro::Task<HighlightMap> detect(HighlightSource source, std::shared_ptr<const std::atomic<bool>> cancelled) override;

    // The map of a flattened image, on the calling thread. Throws CancellationError once `cancelled` is set.
    HighlightMap run(const QImage& image, const std::atomic<bool>& cancelled) const;

private:
    Reader reader_;
};

} // namespace vesk
