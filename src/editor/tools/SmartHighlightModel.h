#pragma once

#include "editor/tools/HighlightDetecting.h"
#include "editor/tools/HighlightMap.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>

namespace vesk {

// Text detection for one editor document: its state and the map of the current image. Results of an
// analysis that a newer generation replaced are dropped.
class SmartHighlightModel : public QObject {
    Q_OBJECT

public:
    enum class State { idle, analyzing, ready, failed };

    explicit SmartHighlightModel(std::shared_ptr<HighlightDetecting> detector, QObject* parent = nullptr);

    State state() const { return m_state; }
    void setState(State state);
    const std::optional<HighlightMap>& map() const { return m_map; }
    void setMap(std::optional<HighlightMap> map);
    QUuid generation() const { return m_generation; }

    // Makes every running analysis stale; analysing turns into idle.
    void cancel();

Q_SIGNALS:
    void stateChanged();
    void mapChanged();

private:
    std::shared_ptr<HighlightDetecting> m_detector;
    State m_state = State::idle;
    std::optional<HighlightMap> m_map;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace vesk
