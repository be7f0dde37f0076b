/*
 * Runs one window choice as a coroutine: choose() filters the windows, shows a picker in a window
 * of its own and waits on a promise. The picker's callback, the window's willClose signal, a newer
 * choose() and the destructor all go through finish(), which closes the window and settles the
 * promise. The promise carries no value; the result travels in chosen_. completion_ holds a value
 * exactly while a choice is pending.
 */
#include "recording/views/RecordingWindowChooser.h"

#include "capture/WindowPicker.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "ui/AppInterface.h"
#include "ui/VeskWindow.h"

#include <QCoreApplication>
#include <QFuture>

#include <qcoro/qcorofuture.h>

namespace vesk {

RecordingWindowChooser::RecordingWindowChooser(QObject* parent)
    : QObject(parent)
{
}

RecordingWindowChooser::~RecordingWindowChooser()
{
    // A caller still waiting is resumed here and gets none.
    finish(std::nullopt);
}

QString RecordingWindowChooser::noWindowsSentence()
{
    return QStringLiteral("No app windows are available to record. Open a window and try again.");
}

QList<ScreenWindow> RecordingWindowChooser::recordable(const QList<ScreenWindow>& windows, const QList<ScreenDisplay>& displays)
{
    const qint64 own = QCoreApplication::applicationPid();
    QList<ScreenWindow> kept;
    for (const ScreenWindow& window : windows) {
        if (!window.normalLevel() || window.own || (window.pid && *window.pid == own)) continue;
        const double scale = WindowPicker::pixelScale(window, displays);
        // Frames are divided down to points first: at scale 2 a frame 200 pixels wide is exactly
        // 100 points and is left out, while 202 pixels make 101 and pass.
        if (window.frameRect.width() / scale <= 100 || window.frameRect.height() / scale <= 60) continue;
        kept.append(window);
    }
    return kept;
}

QCoro::Task<std::optional<ScreenWindow>> RecordingWindowChooser::choose(QList<ScreenWindow> windows,
                                                                        QList<ScreenDisplay> displays,
                                                                        std::shared_ptr<CancellableTask> caller)
{
    const QList<ScreenWindow> kept = recordable(windows, displays);
    // Tested before the empty list, so a cancelled caller gets its cancellation even when there is
    // nothing to record.
    if (caller && caller->isCancelled()) throw CancellationError();
    if (kept.isEmpty()) throw VeskError(noWindowsSentence());

    finish(std::nullopt); // a choice still pending ends first
    completion_.emplace();
    completion_->start();
    QFuture<void> ended = completion_->future();

    auto* window = new VeskWindow;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(QStringLiteral("Record a window"));
    // Choosing often starts with a look at, or a click on, the windows listed: the list stays over them.
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The chooser can be destroyed while the coroutine is suspended, so both the callback and the
    // code after the wait test this pointer before touching members.
    const QPointer<RecordingWindowChooser> self(this);
    auto* picker = new WindowPicker(
        kept, QStringLiteral("Record this window even when another app covers it. Audio follows your recording settings."),
        [self](const std::optional<ScreenWindow>& chosen) {
            if (self) self->finish(chosen);
        },
        QStringLiteral("record.circle"));
    window->setCentralWidget(picker);
    AppInterface::shared().apply(window);
    window->centre(QSize(550, 540));
    if (window_) window_->deleteLater();
    window_ = window;
    connect(window, &VeskWindow::willClose, this, [this] { finish(std::nullopt); });
    window->bringToFront();

    co_await ended;
    co_return self ? chosen_ : std::nullopt;
}

void RecordingWindowChooser::finish(const std::optional<ScreenWindow>& window)
{
    // Lets the first outcome win: a call after the choice is settled changes nothing.
    if (!completion_) return;
    QPromise<void> completion = std::move(*completion_);
    completion_.reset();
    if (VeskWindow* shown = window_) {
        // Disconnected first, so the close does not come back here.
        disconnect(shown, &VeskWindow::willClose, this, nullptr);
        shown->close();
        shown->deleteLater();
        window_ = nullptr;
    }
    // Stored before the promise finishes, because the resumed coroutine reads it.
    chosen_ = window;
    completion.finish();
}

} // namespace vesk
