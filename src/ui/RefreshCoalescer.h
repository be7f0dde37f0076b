#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace vesk {

// Lets a view follow a model that publishes many changes in one turn of the event loop (a canvas drag)
// with one refresh in the next turn. The refresh only shows values: it sets widgets inside signal blockers
// or through their show-only setters, and the views read the user's intent from user-only signals, so a
// refresh never writes a value back into the model.
class RefreshCoalescer : public QObject {
    Q_OBJECT
public:
    RefreshCoalescer(std::function<void()> refresh, QObject* parent);

    // Refreshes on the next turn whenever the sender emits the signal.
    template <typename Sender, typename Signal>
    void watch(const Sender* sender, Signal signal)
    {
        connect(sender, signal, this, &RefreshCoalescer::schedule);
    }

    // Asks for one refresh on the next turn; further requests until then are folded into it.
    void schedule();
    // Runs a requested refresh now.
    void flush();
    bool pending() const { return timer_.isActive(); }

private:
    std::function<void()> refresh_;
    QTimer timer_;
};

} // namespace vesk
