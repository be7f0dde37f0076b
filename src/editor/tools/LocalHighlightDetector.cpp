#include "editor/tools/LocalHighlightDetector.h"

#include "editor/tools/HighlightDetectionGeometry.h"
#include "library/CancellationError.h"
#include "library/SerialWorker.h"
#include "platform/recognition/TextObservationReader.h"

namespace vesk {

namespace {

// The one worker of every detection; its thread keeps its recognition engine.
SerialWorker& recognitionWorker()
{
    static SerialWorker* worker = new SerialWorker;
    return *worker;
}

void stopWhenDetectionCancelled(const std::atomic<bool>& cancelled)
{
    if (cancelled) throw CancellationError();
}

} // namespace

LocalHighlightDetector::LocalHighlightDetector(Reader reader)
    : reader_(reader ? std::move(reader) : Reader(&TextObservationReader::read))
{
}

QCoro::Task<HighlightMap> LocalHighlightDetector::detect(HighlightSource source, std::shared_ptr<const std::atomic<bool>> cancelled)
{
    // The work keeps its own copy of the detector: the caller may let go of this one meanwhile.
    auto work = [detector = *this, source = std::move(source), cancelled] { return detector.run(source.render(*cancelled), *cancelled); };
    QCoro::Task<HighlightMap> detecting = recognitionWorker().run(std::move(work));
    co_return co_await std::move(detecting);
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
