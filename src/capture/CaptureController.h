#pragma once

#include "capture/CaptureMode.h"
#include "library/CancellableTask.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace vesk {

// The screenshot controller. For now it holds the state the menus, shortcuts and quit checks read and
// announces each requested capture; taking the screenshot comes with the capture paths.
class CaptureController : public QObject {
    Q_OBJECT
public:
    static CaptureController& shared();

    // The window picker on screen, if any.
    QPointer<QWidget> picker;
    // True while a screenshot runs.
    bool capturing = false;
    // The running freeze-and-capture, if any.
    std::shared_ptr<CancellableTask> frozenTask;

    void run(CaptureMode mode);
    // A screenshot runs, the window picker is visible, or an all-in-one capture is under way.
    bool isCapturing() const;
    // Cancels a running freeze-and-capture and resumes once it has ended; at once when none runs.
    QCoro::Task<> cancelFrozenCaptureAndWait();

Q_SIGNALS:
    void runRequested(vesk::CaptureMode mode);
};

} // namespace vesk
