#pragma once

#include "platform/input/PointerInput.h"

#include <QHash>

namespace vesk::test {

// A pointer the test moves by hand: a clock it sets, windows it places, presses it delivers.
class FakePointerInput : public PointerInput {
public:
    double clock = 100;
    std::optional<QPointF> pointer = QPointF(0, 0);
    QHash<quint32, QRectF> windows;
    bool refuseWatching = false;

    double now() override { return clock; }
    std::optional<QPointF> position() override { return pointer; }
    std::optional<QRectF> windowFrame(quint32 window, qint64 pid) override;
    std::shared_ptr<void> watchPresses(std::function<void(const PointerPress&)> onPress) override;

    // Delivers a press to every watcher still held.
    void press(const PointerPress& press);
    int watchers() const;

private:
    QList<std::weak_ptr<std::function<void(const PointerPress&)>>> watchers_;
};

} // namespace vesk::test
