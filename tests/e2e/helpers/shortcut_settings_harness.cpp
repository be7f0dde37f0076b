// Shows the shortcut settings on the X display of its environment, over the real global shortcuts, and
// reports on standard output: "ready <x> <y>", the screen point in the middle of the "Repeat last area"
// recorder, "listening" once a recorder holds the keyboard, then "message <text>" whenever the settings' message
// line changes. Ends when standard input closes.
#include "app/ShortcutManager.h"
#include "app/ShortcutSettings.h"
#include "ui/ShortcutButton.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

using namespace vesk;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto& shortcuts = ShortcutManager::shared();
    shortcuts.install();
    ShortcutSettings settings(shortcuts);
    settings.setWindowTitle(QStringLiteral("Shortcut settings"));
    settings.show();
    // However long a busy machine takes to show it.
    while (!settings.windowHandle() || !settings.windowHandle()->isExposed()) QTest::qWait(20);
    QObject::connect(&shortcuts, &ShortcutManager::messageChanged, [&] { say(QStringLiteral("message ") + shortcuts.message()); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) QApplication::quit();
    });
    for (const auto* recorder : settings.findChildren<ShortcutButton*>()) {
        if (recorder->accessibleName() != QStringLiteral("Shortcut for Repeat last area")) continue;
        // Queued: the recorder takes the keyboard after it says it listens, and a press sent before that goes
        // to whoever holds the combination.
        QObject::connect(recorder, &ShortcutButton::listeningStarted, recorder, [] { say(QStringLiteral("listening")); },
                         Qt::QueuedConnection);
        const QPoint middle = recorder->mapToGlobal(recorder->rect().center());
        say(QStringLiteral("ready %1 %2").arg(middle.x()).arg(middle.y()));
    }
    return app.exec();
}
