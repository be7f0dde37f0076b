#pragma once

#include "library/CancellableTask.h"
#include "recording/RecordingMode.h"
#include "recording/RecordingSession.h"

#include <QObject>

#include <memory>

namespace vesk {

// The screen recorder. For now it holds the preparation state and the session that the menus, shortcuts
// and quit checks read, and announces each requested start, pause and restart; recording comes with
// screen recording.
class Recorder : public QObject {
    Q_OBJECT
public:
    static Recorder& shared();

    // Set while a start is under way.
    bool starting = false;
    // The preparation of a recording, if any.
    std::shared_ptr<CancellableTask> preparation;

    RecordingSession& session() { return *session_; }
    const RecordingSession& session() const { return *session_; }

    bool isPreparing() const { return starting || preparation != nullptr; }
    // Not starting, not preparing, and the session is idle with no step running.
    bool isIdle() const;

    // Whether the start was accepted; none is yet.
    bool start(RecordingMode mode);
    // Cancels a recording that is still being prepared.
    void cancelPreparation();
    void pauseOrResume();
    void requestRestart();

Q_SIGNALS:
    void startRequested(vesk::RecordingMode mode);
    void pauseOrResumeRequested();
    void restartRequested();

private:
    std::shared_ptr<RecordingSession> session_ = std::make_shared<RecordingSession>();
};

} // namespace vesk
