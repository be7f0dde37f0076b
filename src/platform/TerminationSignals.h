#pragma once

#include <QObject>

class QSocketNotifier;

namespace vesk {

// Turns SIGTERM and SIGINT into a queued Qt signal, so the application can quit through its event loop.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vesk
