// Holds the global shortcuts on the X display of its environment and reports on standard output:
// "ready <message>" after install, "pressed <id>" per hot-key press, "set <true|false> <message>" per
// command. Commands on standard input, one a line: "set <action> <keyCode> <modifiers> <label>",
// "remove <action>", "hold", which maps a window that takes the whole keyboard, as an overlay does, and
// answers "held", and "drop", which closes that window, as an overlay goes, and answers "dropped".
#include "app/ShortcutManager.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <utility>
#include <unistd.h>

using namespace vesk;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QWidget* holding = nullptr;

void hold()
{
    auto* window = holding = new QWidget(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint);
    window->setGeometry(0, 0, 200, 200);
    window->show();
    // The grab is refused until the window is viewable.
    while (!window->windowHandle()->setKeyboardGrabEnabled(true)) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    say(QStringLiteral("held"));
}

void run(ShortcutManager& shortcuts, const QString& line)
{
    if (line == QLatin1String("hold")) return hold();
    if (line == QLatin1String("drop")) {
        QWidget* window = std::exchange(holding, nullptr);
        window->hide();
        window->deleteLater();
        QApplication::sync();
        return say(QStringLiteral("dropped"));
    }
    const QStringList words = line.split(QLatin1Char(' '));
    const auto action = words.size() > 1 ? captureActionFromText(words.at(1)) : std::nullopt;
    if (!action) return say(QStringLiteral("unknown ") + line);
    std::optional<CaptureShortcut> shortcut;
    if (words.at(0) == QLatin1String("set") && words.size() == 5) {
        shortcut = CaptureShortcut{words.at(2).toUInt(), words.at(3).toUInt(), words.at(4)};
    }
    const bool done = shortcuts.set(*action, shortcut);
    say(QStringLiteral("set %1 %2").arg(done ? QStringLiteral("true") : QStringLiteral("false"), shortcuts.message()));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto& shortcuts = ShortcutManager::shared();
    QObject::connect(&shortcuts, &ShortcutManager::shortcutPressed,
                     [](int id) { say(QStringLiteral("pressed %1").arg(id)); });
    shortcuts.install();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) return QApplication::quit();
        pending.append(buffer, count);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            run(shortcuts, QString::fromUtf8(pending.left(end)));
        }
    });
    say(QStringLiteral("ready ") + shortcuts.message());
    return app.exec();
}
