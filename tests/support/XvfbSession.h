#pragma once

#include "library/CaptureItem.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace vesk::test {

// A private X server for one end-to-end test: Xvfb picks a free display itself (-displayfd), the test gets
// an environment with that DISPLAY, its own home and XDG folders, and neither the machine's session bus nor
// its sound server (a test that wants them starts its own), so tests can run side by side. Everything is
// torn down with the session.
class XvfbSession {
public:
    // Further server arguments, such as "-extension Composite", follow the screen's.
    explicit XvfbSession(QString screen = QStringLiteral("1920x1080x24"), const QStringList& serverArguments = {});
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool isRunning() const { return server_ > 0 && !display_.isEmpty(); }
    // Ends the X server, as a crash or a logout would; the folders stay until the session goes.
    void stop();
    QString display() const { return display_; }
    // The X server's process, for what it costs.
    pid_t serverProcess() const { return server_; }
    QProcessEnvironment environment() const;

    // Runs a command (for example xdotool) against this display and returns its standard output, its
    // standard error passed through; none when it fails or runs longer than the timeout.
    std::optional<QString> run(const QString& program, const QStringList& arguments,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Polls xdotool until a window whose name matches the pattern exists; returns its id, or none once the
    // timeout has passed. Without a timeout it waits however long a busy machine takes to show the window (a
    // program starting under load can take half a minute), saying after a while what it waits for, so a test
    // that the suite's timeout ends shows why.
    std::optional<QString> waitForWindow(const QString& namePattern,
                                         std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;
    // Starts openbox on this display and waits until it manages the screen; false when it did not. It is
    // stopped with the session.
    bool startWindowManager();

    // Where the window stands among the screen's top-level windows, counted from the bottom: a managed
    // window counts by the frame the window manager put around it. None for an unknown window.
    std::optional<int> stackingIndex(const QString& window) const;

    // Starts the real Vesk on this display, with the session's environment unless another is given, its output
    // passed through, on the given cores (taskset's list) or on any; false when it did not start.
    bool startVesk(QProcess& vesk, const QStringList& arguments = {}, std::optional<QProcessEnvironment> environment = {},
                   const QString& cores = {}) const;

    // Waits until the region has shown the same pixels for the quiet time: what is there stopped moving.
    bool settles(const QRect& region, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const;

    // What the screen shows in the region now, read from the server.
    QImage grab(const QRect& region) const;

    // Fills the root window with one colour: the desktop where no window is.
    void paintRoot(QColor colour) const;
    // How many pixels of exactly this colour the screen shows now (read from the server, apart from Vesk's own
    // grabbing); none when the screen could not be read.
    std::optional<int> pixelsOf(QColor colour) const;

    // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW), with or without
    // a window manager on the screen.
    void askToClose(const QString& window) const;

    // A window's rectangle in root pixels, inside any frame a window manager put around it.
    std::optional<QRect> windowGeometry(const QString& window) const;

    // The library of a Vesk started in this session, and its records as the index holds them now (none while
    // the index is missing or being replaced).
    QString libraryFolder() const;
    QList<CaptureItem> library() const;

private:
    QTemporaryDir home_;
    std::unique_ptr<QProcess> windowManager_;
    pid_t server_ = -1;
    QString display_;
};

} // namespace vesk::test
