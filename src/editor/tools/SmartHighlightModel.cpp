#include "editor/tools/SmartHighlightModel.h"

namespace vesk {

SmartHighlightModel::SmartHighlightModel(std::shared_ptr<HighlightDetecting> detector, QObject* parent)
    : QObject(parent), m_detector(std::move(detector))
{
}

void SmartHighlightModel::setState(State state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

void SmartHighlightModel::setMap(std::optional<HighlightMap> map)
{
    m_map = std::move(map);
    Q_EMIT mapChanged();
}

void SmartHighlightModel::cancel()
{
    m_generation = QUuid::createUuid();
    if (m_state == State::analyzing) setState(State::idle);
}

} // namespace vesk
