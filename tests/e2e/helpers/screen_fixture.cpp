// Shows plain-coloured windows of given EWMH types on the X display, prints "ready" once they are on
// screen, and exits when its standard input closes. Arguments: "title;type;#rrggbb;x,y,width,height".
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

class Plain : public QRasterWindow {
public:
    explicit Plain(QColor colour)
        : colour_(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), colour_);
        painted = true;
    }

public:
    bool painted = false;

private:
    QColor colour_;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    // Qt's xcb platform takes the window type from this property when it creates the window.
    const QHash<QString, int> types = {{QStringLiteral("normal"), 0x1}, {QStringLiteral("desktop"), 0x2},
                                       {QStringLiteral("dock"), 0x4}, {QStringLiteral("notification"), 0x800}};
    QList<Plain*> windows;
    for (const QString& argument : app.arguments().mid(1)) {
        const QStringList parts = argument.split(QLatin1Char(';'));
        if (parts.size() != 4) return 2;
        const QStringList box = parts[3].split(QLatin1Char(','));
        auto* window = new Plain(QColor(parts[2]));
        window->setTitle(parts[0]);
        window->setProperty("_q_xcb_wm_window_type", types.value(parts[1], 0x1));
        window->setGeometry(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
        windows.append(window);
    }
    for (Plain* window : windows) window->show();
    // Ready once every window has painted, plus a moment for the server to show the last frame, however
    // slow the machine is.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        for (Plain* window : windows) {
            if (!window->painted) return;
        }
        poll.stop();
        QTimer::singleShot(150, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    });
    poll.start(20);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}
