/*
 * Runs one text detection at a time as a coroutine and publishes the outcome through its state and
 * map. A generation id tells a resumed run whether its result is still wanted, while a shared stop
 * flag asks the detector to end early.
 */
#include "editor/tools/SmartHighlightModel.h"

#include "library/CancellationError.h"

#include <QPointer>

namespace vesk {

SmartHighlightModel::SmartHighlightModel(std::shared_ptr<HighlightDetecting> detector, QObject* parent)
    : QObject(parent), m_detector(std::move(detector))
{
}

SmartHighlightModel::~SmartHighlightModel()
{
    if (m_stop) *m_stop = true;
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

QCoro::Task<> SmartHighlightModel::analyze(HighlightSource source, bool retry)
{
    if (!m_detector || m_state == State::analyzing || m_map || (m_state == State::failed && !retry)) co_return;
    const QUuid generation = QUuid::createUuid();
    m_generation = generation;
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    setState(State::analyzing);

    // The model may be destroyed during the await, so the run keeps its own hold on the detector
    // and the flag, and checks this pointer before touching a member again.
    const QPointer<SmartHighlightModel> self(this);
    const std::shared_ptr<HighlightDetecting> detector = m_detector;
    const QSizeF expected(source.base.size());
    std::optional<State> outcome;
    std::optional<HighlightMap> map;
    try {
        QCoro::Task<HighlightMap> detecting = detector->detect(std::move(source), stop);
        map = co_await std::move(detecting);
        outcome = map->size == expected ? State::ready : State::failed;
    } catch (const CancellationError&) {
        outcome = State::idle;
    } catch (const std::exception&) {
        // The user keeps drawing freehand and may retry; the error itself is not shown.
        outcome = State::failed;
    }
    if (!self || m_generation != generation) co_return;
    if (*stop) outcome = State::idle;
    // The map is set before the state, so listeners told of readiness already find it.
    if (outcome == State::ready) setMap(std::move(map));
    setState(*outcome);
    m_stop.reset();
}

void SmartHighlightModel::cancel()
{
    // The new id makes the suspended run return without setting a state, so idle has to be set
    // here.
    m_generation = QUuid::createUuid();
    if (m_stop) *m_stop = true;
    m_stop.reset();
    if (m_state == State::analyzing) setState(State::idle);
}

} // namespace vesk
