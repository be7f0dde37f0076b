// Takes one frame of a scrolling capture of a region of the X display while windows of Vesk's own lie
// over it: an ordinary window (hidden for the whole capture) and a floating panel (stepped aside for each
// frame). Arguments: the region "x y width height" in root pixels and the path of the frame to write.
// Prints "TARGET <pid>" (or "TARGET none"), "OWN <count>" (own windows in the window list over the region)
// and then "FRAME <path>" or "FAILED <sentence>", and exits.
#include "capture/FrozenDisplayLayout.h"
#include "capture/scrolling/ScreenScrollingSource.h"
#include "capture/scrolling/ScrollingWindow.h"
#include "library/VeskError.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <unistd.h>

using namespace vesk;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QWidget* ownWindow(const QRect& box, Qt::WindowFlags flags, const QString& colour)
{
    auto* window = new QWidget(nullptr, flags);
    window->setStyleSheet(QStringLiteral("background: %1").arg(colour));
    window->setGeometry(box);
    window->show();
    return window;
}

QCoro::Task<> capture(QRectF region, QString path)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(500)); // both windows are on screen
    int own = 0;
    for (const ScrollingWindow& window : ScrollingWindow::visible()) {
        if (window.pid == qint32(::getpid()) && window.frame.intersects(region)) ++own;
    }
    say(QStringLiteral("OWN %1").arg(own));
    // The area as the all-in-one capture hands it over: on the display that holds it.
    std::optional<UnifiedCaptureTarget> chosen;
    for (const FrozenDisplay& display : FrozenDisplayLayout::current()) {
        if (!chosen && display.frame.contains(region)) chosen = UnifiedCaptureTarget::area(display, region);
    }
    if (!chosen) {
        say(QStringLiteral("FAILED the region is on no display"));
        QCoreApplication::quit();
        co_return;
    }
    ScreenScrollingSource source(ScrollAxis::vertical, chosen);
    try {
        co_await source.prepare();
        const std::optional<ScrollingTarget> target =
            ScrollingTarget::select(region, ScrollingWindow::visible(), qint32(::getpid()));
        say(QStringLiteral("TARGET %1").arg(target ? QString::number(target->window.pid) : QStringLiteral("none")));
        const QImage frame = co_await source.nextFrame();
        frame.save(path);
        say(QStringLiteral("FRAME ") + path);
    } catch (const std::exception& error) {
        say(QStringLiteral("FAILED ") + describe(error));
    }
    source.cleanup();
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 6) return 2;
    const QRect region(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
    Platform::installDefaults();

    ownWindow(region.adjusted(-20, -20, 20, 20), Qt::Window, QStringLiteral("#c01010"));
    ownWindow(QRect(region.center(), QSize(120, 80)), Qt::Tool | Qt::WindowStaysOnTopHint, QStringLiteral("#10c010"));
    QTimer::singleShot(0, [region, path = arguments[5]] { capture(QRectF(region), path); });
    return app.exec();
}
