#include "platform/X11ConnectionLoss.h"

#include "platform/ThreadScheduling.h"
#include "platform/screen/ScreenRecordingOutput.h"

#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace vesk {

namespace {

// What a take's movies may take to be completed; a take that needs longer is recovered at the next start.
constexpr std::chrono::seconds moviesWait{10};

std::atomic<QtMessageHandler> passedOn{nullptr};
std::atomic<xcb_connection_t*> application{nullptr};

// Qt's only word before its exit() is a warning from the main thread with the connection broken.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (const QtMessageHandler next = passedOn.load()) next(type, context, message);
    xcb_connection_t* connection = application.load();
    const QCoreApplication* app = QCoreApplication::instance();
    if (type != QtWarningMsg || !connection || !app || QThread::currentThread() != app->thread()) return;
    if (xcb_connection_has_error(connection) == 0) return;
    // Pictures a take holds back until the presses before them are handled would be lost: with the server gone,
    // none will be. Each movie is completed with them, as long as that takes on a busy machine, within bounds.
    auto completed = std::make_shared<std::promise<void>>();
    std::future<void> movies = completed->get_future();
    std::thread([completed] {
        ScreenRecordingOutput::endEvery();
        completed->set_value();
    }).detach();
    movies.wait_for(moviesWait);
    ThreadScheduling::endProcess(1, std::chrono::seconds(30));
}

} // namespace

X11ConnectionLoss::X11ConnectionLoss()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    application.store(x11->connection());
    previous_ = qInstallMessageHandler(onMessage);
    passedOn.store(previous_);
}

X11ConnectionLoss::~X11ConnectionLoss()
{
    if (!application.load()) return;
    qInstallMessageHandler(previous_);
    application.store(nullptr);
    passedOn.store(nullptr);
}

} // namespace vesk
