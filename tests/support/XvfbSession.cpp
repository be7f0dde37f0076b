/*
 * Runs an X server of its own in a child process and learns from a pipe which display number it
 * took. That number and the folders under home_ make up the environment handed to programs started
 * here, so what they show and save stays in the session. Questions about the screen go either
 * through a short-lived connection to the display or through a command-line tool whose output is
 * parsed. The constructor has to have read the display number before anything else can connect,
 * and stop() ends the window manager before the server it depends on.
 */
#include "support/XvfbSession.h"

#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbScreenGrabber.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vesk::test {

XvfbSession::XvfbSession(QString screen, const QStringList& serverArguments)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    // With -displayfd the server picks a free display itself and writes its number and a newline
    // to descriptor 3, so sessions side by side need not agree on numbers. With -noreset it keeps
    // its state when the last client leaves, which matters because methods here connect briefly
    // and go: the colour set by paintRoot() would be lost otherwise.
    QList<QByteArray> words{"Xvfb", "-displayfd", "3", "-screen", "0", screen.toLatin1(), "-nolisten", "tcp", "-noreset"};
    for (const QString& argument : serverArguments) words.append(argument.toLocal8Bit());
    // Built before the fork: the child only calls what is safe there.
    std::vector<char*> argv;
    // These pointers lead into the buffers of words, which must stay unchanged and alive until the
    // exec. execvp finds the end of the list by the null.
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The server's messages go to a file, not to the test's output, which CTest reads until every holder closes it.
    const QByteArray logPath = QFile::encodeName(home_.filePath(QStringLiteral("xvfb.log")));
    const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Taken before the fork, as the same call in the child would give the child's own id.
    const pid_t test = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        endWithParent(test, SIGTERM);
        ::dup2(pipe[1], 3); // dup2 clears close-on-exec on the copy
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::setpgid(0, 0);
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    if (log >= 0) ::close(log);
    if (child < 0) {
        ::close(pipe[0]);
        return;
    }
    // From here on stop() has a process to end, even if no display number ever arrives.
    server_ = child;
    QByteArray number;
    struct pollfd wait = {pipe[0], POLLIN, 0};
    // No time limit: a loaded machine can take long to start a server, and giving up closes the pipe the
    // server still has to write to. A server that dies closes its end; the test's own timeout bounds a hang.
    for (;;) {
        const int ready = ::poll(&wait, 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        char c;
        // With the parent's write end closed above, a server that dies makes read return 0 and
        // ends the loop. Otherwise the newline does: "99" and a newline leave "99", which becomes
        // the display ":99".
        if (ready <= 0 || ::read(pipe[0], &c, 1) != 1 || c == '\n') break;
        number.append(c);
    }
    ::close(pipe[0]);
    if (!number.isEmpty()) {
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
    } else {
        QFile messages(QFile::decodeName(logPath));
        if (messages.open(QIODevice::ReadOnly)) std::fprintf(stderr, "Xvfb did not start:\n%s\n", messages.readAll().constData());
    }
    // The folders that environment() points programs to, made now so that they exist before the
    // first one starts.
    for (const char* name : {"home", "data", "config", "cache", "runtime", "tmp"}) {
        QDir().mkpath(home_.filePath(QString::fromLatin1(name)));
    }
    // The runtime folder is meant for its owner alone, and programs may complain about or refuse
    // one with wider permissions.
    QFile::setPermissions(home_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

XvfbSession::~XvfbSession()
{
    stop();
}

void XvfbSession::stop()
{
    // First the window manager, while its server still runs: asked to end, then killed if it has
    // not gone within 5 s.
    if (windowManager_) {
        windowManager_->terminate();
        if (!windowManager_->waitForFinished(5000)) {
            windowManager_->kill();
            windowManager_->waitForFinished(5000);
        }
        windowManager_.reset();
    }
    // Makes a second call do nothing, as when the destructor follows a stop() by the test. It also
    // keeps 0 and -1 away from kill(), which would signal a whole group or every process it may
    // reach.
    if (server_ <= 0) return;
    const pid_t server = server_;
    server_ = -1;
    ::kill(server, SIGTERM);
    // waitpid returns 0 while the server still runs, so this gives it 500 times 10 ms, about 5 s,
    // to leave. After that it is killed, and the blocking wait collects it so that no zombie stays
    // behind.
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(server, nullptr, WNOHANG) == server) return;
        QThread::msleep(10);
    }
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
}

QProcessEnvironment XvfbSession::environment() const
{
    // Starts from the test's own environment, so PATH and the like carry over, then replaces what
    // would lead to the user's session or files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // Toolkits may prefer Wayland where this is set, and a platform chosen for the test itself,
    // such as "offscreen", would keep a Qt program's windows off this display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    env.insert(QStringLiteral("HOME"), home_.filePath(QStringLiteral("home")));
    // Sockets nobody listens on: the user's keyring and sound stay out of reach, and so do other sessions'.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home_.filePath(QStringLiteral("no-bus")));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + home_.filePath(QStringLiteral("no-sound")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), home_.filePath(QStringLiteral("tmp")));
    return env;
}

// Waits for the program to end and gives its standard output, or nullopt if it ran out of time,
// crashed or returned a code other than 0. Its error output passes through to the test's. A
// program that overstays is killed and waited for, so none outlives the call.
std::optional<QString> XvfbSession::run(const QString& program, const QStringList& arguments,
                                        std::chrono::milliseconds timeout) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vesk::test::startWithTest(process, program, arguments);
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Without a timeout this waits as long as it takes. The time is checked between searches, so one
// already under way can run past the limit.
std::optional<QString> XvfbSession::waitForWindow(const QString& namePattern, std::optional<std::chrono::milliseconds> timeout) const
{
    QElapsedTimer clock;
    clock.start();
    bool told = false;
    while (!timeout || clock.elapsed() < timeout->count()) {
        const auto found = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern});
        // xdotool prints one window id per line, and the first is taken: "123" and "456" on two
        // lines give "123".
        if (found && !found->trimmed().isEmpty()) return found->trimmed().section(QLatin1Char('\n'), 0, 0);
        // Said once, after 20 s of a wait without a deadline, so that a test ended by its own
        // timeout shows which window it lacked.
        if (!timeout && !told && clock.elapsed() > 20000) {
            std::fprintf(stderr, "still waiting for a window named %s\n", qPrintable(namePattern));
            told = true;
        }
        QThread::msleep(100);
    }
    return std::nullopt;
}

bool XvfbSession::startWindowManager()
{
    windowManager_ = std::make_unique<QProcess>();
    windowManager_->setProcessEnvironment(environment());
    windowManager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startWithTest(*windowManager_, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_->waitForStarted(60000)) return false;
    XcbConnection connection(display_);
    QElapsedTimer clock;
    // One clock serves the three waits below, so they share 20 s instead of having that much each.
    clock.start();
    // It names its check window on the root, as window managers do, before it starts taking windows in.
    while (connection.property(connection.root(), connection.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 4).isEmpty()) {
        if (clock.elapsed() > 20000 || windowManager_->state() != QProcess::Running) return false;
        QThread::msleep(50);
    }
    // A window mapped while it still starts up is dropped, never framed nor shown: it manages once it frames
    // one of ours. The map is asked again while the window stays unmapped, each ask a request it may drop.
    xcb_connection_t* c = connection.get();
    const xcb_window_t probe = xcb_generate_id(c);
    // A plain 1x1 child of the root, without override-redirect, so that its map request goes to
    // the window manager as a program's window would.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, connection.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto parentOf = [c](xcb_window_t window) {
        // Gives XCB_WINDOW_NONE for the root, which has no parent, and also for a window that no
        // longer exists, as the query then fails. The last wait relies on the latter.
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        return tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    };
    // The probe starts as a child of the root, so a different parent means that it has been
    // framed.
    xcb_window_t frame = connection.root();
    while (frame == connection.root()) {
        if (clock.elapsed() > 20000 || windowManager_->state() != QProcess::Running) return false;
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, probe), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED) xcb_map_window(c, probe);
        QThread::msleep(100);
        frame = parentOf(probe);
    }
    // Gone again, frame and all, before any test looks at the screen.
    while (parentOf(frame) != connection.root()) frame = parentOf(frame);
    // By now frame is the outermost window around the probe, the direct child of the root, so its
    // disappearance means that the whole frame has gone.
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    while (parentOf(frame) != XCB_WINDOW_NONE) {
        if (clock.elapsed() > 20000 || windowManager_->state() != QProcess::Running) return false;
        QThread::msleep(20);
    }
    return true;
}

// Position among the root's children, which the server lists from bottom to top: a higher index is
// nearer the front. A framed window counts by its frame, so with the children A, F, B a window
// inside F has index 1.
std::optional<int> XvfbSession::stackingIndex(const QString& window) const
{
    bool number = false;
    xcb_window_t id = window.toUInt(&number);
    // Takes the decimal ids that xdotool prints; text such as "0x1a" gives nullopt.
    if (!number) return std::nullopt;
    XcbConnection connection(display_);
    xcb_connection_t* c = connection.get();
    for (;;) {
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr));
        // A window that is gone ends the climb here. So does the root itself: its parent is 0, and
        // the query for window 0 fails.
        if (!tree) return std::nullopt;
        if (tree->parent == connection.root()) break;
        id = tree->parent;
    }
    const XcbReply<xcb_query_tree_reply_t> top(xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
    if (!top) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(top.get());
    const int count = xcb_query_tree_children_length(top.get());
    for (int index = 0; index < count; ++index) {
        if (children[index] == id) return index;
    }
    return std::nullopt;
}

// An environment given by the caller replaces the session's whole, so it should be built from
// environment() to stay on this display. True means that the process started, not that a window is
// up.
bool XvfbSession::startVesk(QProcess& vesk, const QStringList& arguments, std::optional<QProcessEnvironment> environment,
                            const QString& cores) const
{
    vesk.setProcessEnvironment(environment.value_or(this->environment()));
    vesk.setProcessChannelMode(QProcess::ForwardedChannels);
    if (cores.isEmpty()) {
        vesk::test::startWithTest(vesk, builtProgram(QStringLiteral("vesk")), arguments);
    } else {
        // taskset limits itself to the listed cores, such as "0,1", and then becomes the program,
        // so the QProcess still holds Vesk's own process.
        vesk::test::startWithTest(vesk, QStringLiteral("taskset"),
                                  QStringList{QStringLiteral("-c"), cores, builtProgram(QStringLiteral("vesk"))} + arguments);
    }
    return vesk.waitForStarted(60000);
}

std::optional<QRect> XvfbSession::windowGeometry(const QString& window) const
{
    // xwininfo: xdotool counts a window manager's frame twice in the position.
    const std::optional<QString> info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (!info) return std::nullopt;
    QHash<QString, int> values;
    for (const QString& line : info->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A line such as "  Width: 800" is stored as "Width" with 800. Values that are not plain
        // numbers are stored as 0, which does not matter for lines that are not looked up.
        if (colon > 0) values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed().toInt());
    }
    return QRect(values.value(QStringLiteral("Absolute upper-left X")), values.value(QStringLiteral("Absolute upper-left Y")),
                 values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
}

QImage XvfbSession::grab(const QRect& region) const
{
    // Connects anew for a single picture, whereas settles() keeps one connection for its whole
    // watch.
    return XcbScreenGrabber(std::make_shared<XcbConnection>(display_)).grab(region, ScreenComposition());
}

bool XvfbSession::settles(const QRect& region, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const
{
    XcbScreenGrabber grabber(std::make_shared<XcbConnection>(display_));
    QImage last;
    QElapsedTimer clock;
    QElapsedTimer still;
    clock.start();
    still.start();
    while (clock.elapsed() < limit.count()) {
        const QImage now = grabber.grab(region, ScreenComposition());
        // The null picture at the start differs from a real one, so the quiet time counts from the
        // first grab and then again from each grab that shows a change.
        if (now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() >= quiet.count()) {
            return true;
        }
        // Looks at least about twice within the quiet time, with no more than 200 ms between: 300
        // ms of quiet gives a pause of 150 ms, 1000 ms gives 200 ms. A change undone between two
        // looks goes unnoticed.
        QThread::msleep(std::min<qint64>(200, quiet.count() / 2));
    }
    return false;
}

// Sends the message a window manager sends for its close button, so the program can save or ask
// first instead of losing its connection.
void XvfbSession::askToClose(const QString& window) const
{
    XcbConnection connection(display_);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.toUInt();
    message.type = connection.atom("WM_PROTOCOLS");
    message.data.data32[0] = connection.atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(connection.get(), false, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // The reply is of no interest, but it comes after the server has handled the requests before
    // it. Without this round trip the message could still sit in the buffer when the connection
    // closes.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
}

void XvfbSession::paintRoot(QColor colour) const
{
    XcbConnection connection(display_);
    // Drops the alpha byte: opaque red, 0xffff0000, becomes the pixel 0xff0000.
    const uint32_t pixel = colour.rgb() & 0xffffff;
    xcb_change_window_attributes(connection.get(), connection.root(), XCB_CW_BACK_PIXEL, &pixel);
    // A new background pixel does not repaint what is already shown; clearing does. A width and
    // height of 0 reach to the window's far edges.
    xcb_clear_area(connection.get(), 0, connection.root(), 0, 0, 0, 0);
    // Waits for an answer, as in askToClose(), so the colour is in place on return.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
}

std::optional<int> XvfbSession::pixelsOf(QColor colour) const
{
    // One request to the server, read apart from Vesk's own grabbing; no program to start, so a reading
    // takes no longer on a busy machine than the server takes to answer.
    try {
        XcbConnection connection(display_);
        const xcb_screen_t* screen = connection.screen();
        xcb_connection_t* c = connection.get();
        const XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                             screen->height_in_pixels, ~0u),
            nullptr));
        // The count below takes four bytes a pixel, as the server sends at depth 24: a 1280x720
        // screen has 3686400 bytes and 921600 pixels. Other depths give no answer rather than a
        // wrong count.
        if (!image || image->depth != 24) return std::nullopt;
        const int count = xcb_get_image_data_length(image.get()) / 4;
        const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(image.get()));
        // The top byte carries no colour, so it is masked off on both sides of the comparison.
        const quint32 wanted = colour.rgb() & 0xffffff;
        return int(std::count_if(pixels, pixels + count, [&](quint32 pixel) { return (pixel & 0xffffff) == wanted; }));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString XvfbSession::libraryFolder() const
{
    // Asks environment() for the data folder, so that the path follows the one Vesk is started
    // with by default.
    return QDir(environment().value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Vesk/Library"));
}

// Empty for an index that does not exist yet, cannot be opened or does not decode, as well as for
// one without items. A test waiting for a capture can therefore just ask again.
QList<CaptureItem> XvfbSession::library() const
{
    QFile index(QDir(libraryFolder()).filePath(QStringLiteral("library.json")));
    if (!index.open(QIODevice::ReadOnly)) return {};
    try {
        return CaptureItem::decodeIndex(index.readAll());
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace vesk::test
