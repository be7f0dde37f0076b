// Copies a picture and then words through the platform clipboard as Vesk does and reports how many changes its
// generation counts: "COPIED <n>" once the copies are made and Qt has heard of them, then "TAKEN <n>" once
// another program has copied something else.
#include "platform/SystemClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vesk::SystemClipboard clipboard;
    const quint64 start = clipboard.generation();
    bool heard = false;
    QObject::connect(QApplication::clipboard(), &QClipboard::changed, [&] { heard = true; });
    clipboard.setPng(QByteArrayLiteral("\x89PNG picture"));
    clipboard.setText(QStringLiteral("Grüße"));
    // Qt reports the owner taking the clipboard from the X server's news; that is no further change.
    QElapsedTimer clock;
    clock.start();
    while (!heard && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QApplication::processEvents();
    std::printf("COPIED %llu\n", static_cast<unsigned long long>(clipboard.generation() - start));
    std::fflush(stdout);
    const quint64 copied = clipboard.generation();
    while (clipboard.generation() == copied) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    std::printf("TAKEN %llu\n", static_cast<unsigned long long>(clipboard.generation() - start));
    std::fflush(stdout);
    return 0;
}
