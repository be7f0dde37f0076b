#pragma once

#include "library/CancellableTask.h"
#include "platform/screen/ScreenDisplay.h"
#include "platform/screen/ScreenWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class VeskWindow;

// The window "Record a window": lists the windows that can be recorded and hands back the one the user picks,
// or none when the user cancels, presses Escape, closes the window, or the recorder ends the choice. One
// chooser serves one choice; the caller resumes exactly once. Main thread only.
class RecordingWindowChooser : public QObject {
    Q_OBJECT
public:
    explicit RecordingWindowChooser(QObject* parent = nullptr);
    ~RecordingWindowChooser() override;

    // Throws CancellationError, showing nothing, when `caller` is already cancelled, and VeskError when no
    // window can be recorded. `displays` give the windows' sizes in points.
    QCoro::Task<std::optional<ScreenWindow>> choose(QList<ScreenWindow> windows, QList<ScreenDisplay> displays = {},
                                                    std::shared_ptr<CancellableTask> caller = nullptr);
    // Ends the pending choice with this window; nothing when no choice is pending.
    void finish(const std::optional<ScreenWindow>& window);

    // The windows offered, in the given order: ordinary application windows wider than 100 and taller than 60
    // points, none of Vesk's own.
    static QList<ScreenWindow> recordable(const QList<ScreenWindow>& windows, const QList<ScreenDisplay>& displays);

    // The chooser window while it is shown.
    VeskWindow* window() const { return window_; }

    static QString noWindowsSentence();

private:
    QPointer<VeskWindow> window_;
    std::optional<QPromise<void>> completion_;
    std::optional<ScreenWindow> chosen_;
};

} // namespace vesk
