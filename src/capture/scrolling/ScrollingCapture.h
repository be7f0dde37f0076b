#pragma once

#include "capture/allinone/UnifiedCaptureTarget.h"
#include "capture/scrolling/ScrollAutomationStatus.h"
#include "capture/scrolling/ScrollAxis.h"
#include "capture/scrolling/ScrollingFrameSource.h"
#include "capture/scrolling/ScrollingSession.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vesk {

class AppModel;
class CaptureController;

// The one scrolling capture of the process: starts a capture when nothing else captures or records, shows
// the floating controls while frames are taken, publishes the state and the sentences the controls show,
// and adds the joined image to the library at the end. Main thread only.
class ScrollingCapture : public QObject {
    Q_OBJECT
public:
    using SourceFactory = std::function<std::shared_ptr<ScrollingFrameSource>(
        ScrollAxis, std::optional<UnifiedCaptureTarget>, QList<QPointer<QWidget>>)>;

    ScrollingCapture(ScrollAxis axis, AppModel& model, CaptureController& capture,
                     std::chrono::milliseconds interval = std::chrono::milliseconds(180));
    ~ScrollingCapture() override;

    static ScrollingCapture& shared();

    // Published state.
    bool active() const { return active_; }
    const QString& message() const { return message_; }
    ScrollAxis axis() const { return axis_; }
    QSize pixelSize() const { return pixelSize_; }
    bool finishing() const { return finishing_; }
    ScrollAutomationStatus automation() const { return automation_; }
    // Automatic scrolling was asked for but input cannot be posted.
    bool needsAccessibility() const { return needsAccessibility_; }
    // Why frames are paused, after a failed frame or step.
    const std::optional<QString>& pauseReason() const { return pauseReason_; }
    // The line of guidance the controls show.
    QString instruction() const;

    // Starts a capture along the axis, of the area `target` (only an area is taken) or of a region the user
    // selects now. `inheritedWindows` are Vesk's windows the caller already hid; they come back when the
    // capture ends. False, with nothing changed, while another capture or a recording is busy.
    bool start(ScrollAxis axis, bool automatic, std::optional<UnifiedCaptureTarget> target = std::nullopt,
               QList<QPointer<QWidget>> inheritedWindows = {});
    // Done (save) or Cancel.
    void finish(bool save);
    // Done for a quit, asked once the input sent before the call has been handled: a region let go of by then
    // is captured first, so that at least its first screen is saved; one still being chosen is cancelled.
    QCoro::Task<> finishForQuit();
    // Switches automatic scrolling on, when input can be posted.
    void autoScroll();
    // The controls' Pause: automatic scrolling stops until resumed.
    void pauseAutomation();
    // The controls' Retry capture: frames are taken again after a failure paused them.
    void retryFrames();

    // The floating controls while frames are taken; null otherwise.
    QWidget* panel() const { return panel_; }

    // A screen the panel may go to, in global top-left coordinates.
    struct PanelScreen {
        QRectF frame;
        QRectF usable; // without panels and docks
    };
    // Where the 480 × 196 panel goes: 20 inside the usable area of the first screen that meets the region
    // (else the main screen), in the corner that covers least of the region; bottom left without one.
    static QRectF panelFrame(const std::optional<QRectF>& region, const QList<PanelScreen>& screens,
                             const std::optional<PanelScreen>& main);

    ScrollingSession& session() { return session_; }
    // Makes the frame source of each capture. Tests replace it.
    SourceFactory makeSource;

Q_SIGNALS:
    // Any published value changed.
    void changed();

private:
    QString direction() const;
    void update(ScrollAccumulator::Update update, QSize size);
    QCoro::Task<> ended(ScrollingSession::Outcome outcome);
    void showControls();
    void closeControls();
    void report(const QString& sentence);

    AppModel& model_;
    CaptureController& capture_;
    ScrollingSession session_;
    std::shared_ptr<ScrollingFrameSource> source_;
    QPointer<QWidget> panel_;

    bool active_ = false;
    QString message_;
    ScrollAxis axis_;
    QSize pixelSize_{0, 0};
    bool finishing_ = false;
    ScrollAutomationStatus automation_ = ScrollAutomationStatus::manual();
    bool needsAccessibility_ = false;
    std::optional<QString> pauseReason_;
    // What the frames did, for the sentence that goes with a saved capture.
    bool joined_ = false;      // a strip was joined to the first frame
    bool endUnjoined_ = false; // the last frame could not be matched
};

} // namespace vesk
