#include "editor/tools/LocalHighlightDetector.h"

#include "editor/tools/HighlightDetectionGeometry.h"
#include "library/CancellationError.h"
#include "library/LaterResult.h"
#include "platform/recognition/TextObservationReader.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace vesk {

namespace {

// The one worker of every detection; its thread never expires, so its engine is started once.
QThreadPool& recognitionWorker()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

void stopWhenDetectionCancelled(const std::atomic<bool>& cancelled)
{
    if (cancelled) throw CancellationError();
}

struct DetectionOutcome {
    HighlightMap map;
    std::exception_ptr error;
};

} // namespace

LocalHighlightDetector::LocalHighlightDetector(Reader reader)
    : reader_(reader ? std::move(reader) : Reader(&TextObservationReader::read))
{
}

QCoro::Task<HighlightMap> LocalHighlightDetector::detect(HighlightSource source, std::shared_ptr<const std::atomic<bool>> cancelled)
{
    // The work keeps its own copy of the detector: the caller may let go of this one meanwhile.
    const auto work = [detector = *this, source = std::move(source), cancelled]() -> DetectionOutcome {
        try {
            return {detector.run(source.render(*cancelled), *cancelled), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    };
    QCoro::Task<DetectionOutcome> detecting = laterResult(QtConcurrent::run(&recognitionWorker(), work));
    const DetectionOutcome outcome = co_await std::move(detecting);
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return outcome.map;
}

HighlightMap LocalHighlightDetector::run(const QImage& image, const std::atomic<bool>& cancelled) const
{
    const QSizeF size(image.size());
    QList<HighlightLine> lines;
    qsizetype words = 0;
    bool limited = false;
    for (const QRectF& tile : HighlightDetectionGeometry::tiles(size)) {
        stopWhenDetectionCancelled(cancelled);
        const QImage picture = image.copy(tile.toRect());
        if (picture.isNull()) continue;
        const QList<TextObservation> observations = reader_(picture, cancelled);
        for (const TextObservation& observation : observations) {
            stopWhenDetectionCancelled(cancelled);
            if (observation.confidence < leastConfidence) continue;
            const std::optional<QRectF> box = HighlightDetectionGeometry::imageRect(observation.box, tile);
            if (!box) continue;
            const QRectF rect = HighlightDetectionGeometry::refined(box->translated(-tile.topLeft()), picture).translated(tile.topLeft());
            HighlightLine line{rect, {}, observation.text.isRightToLeft()};
            for (const std::optional<QRectF>& word : observation.words) {
                if (!word) continue;
                if (const std::optional<QRectF> placed = HighlightDetectionGeometry::imageRect(*word, tile)) line.words.append(*placed);
            }
            if (line.words.isEmpty()) line.words.append(rect);
            words += line.words.size();
            lines.append(line);
        }
        if (lines.size() >= mostLines || words >= mostWords) {
            limited = true;
            break;
        }
    }
    stopWhenDetectionCancelled(cancelled);
    return HighlightMap{size, HighlightDetectionGeometry::merged(lines, QRectF(QPointF(0, 0), size)), limited};
}

} // namespace vesk
