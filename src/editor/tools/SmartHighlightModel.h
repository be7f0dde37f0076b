#pragma once

#include "editor/tools/HighlightDetecting.h"
#include "editor/tools/HighlightMap.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace vesk {

// Text detection for one editor document: at most one detection at a time, its state and the map of the
// current image. Results of an analysis that a newer generation replaced are dropped.
class SmartHighlightModel : public QObject {
    Q_OBJECT

public:
    enum class State { idle, analyzing, ready, failed };

    // Without a detector nothing is ever analysed.
    explicit SmartHighlightModel(std::shared_ptr<HighlightDetecting> detector, QObject* parent = nullptr);
    ~SmartHighlightModel() override;

    State state() const { return m_state; }
    void setState(State state);
    const std::optional<HighlightMap>& map() const { return m_map; }
    void setMap(std::optional<HighlightMap> map);
    QUuid generation() const { return m_generation; }

    // Detects the source's text unless a detection runs, a map is present, or the last one failed and
    // `retry` is false. Resumes once the detection has ended; a map of another size than the source's
    // base counts as a failure.
    QCoro::Task<> analyze(HighlightSource source, bool retry);
    // Makes every running analysis stale and stops its detection; analysing turns into idle.
    void cancel();

Q_SIGNALS:
    void stateChanged();
    void mapChanged();

private:
    std::shared_ptr<HighlightDetecting> m_detector;
    State m_state = State::idle;
    std::optional<HighlightMap> m_map;
    QUuid m_generation = QUuid::createUuid();
    // The stop flag of the running detection.
    std::shared_ptr<std::atomic<bool>> m_stop;
};

} // namespace vesk
