// Shows a live region selector on the X display and prints what it delivers, then keeps running with its X
// connection open until terminated, so a keyboard grab left behind would still be in force.
//   READY                once the panel under the pointer holds the keyboard
//   RESULT x y w h | RESULT none
//   PANELS n             visible selection panels once the selector has finished
#include "capture/RegionSelector.h"
#include "capture/SelectionPanel.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace vesk;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Platform::installDefaults();

    std::unique_ptr<RegionSelector> selector;
    selector = std::make_unique<RegionSelector>(
        QStringLiteral("Drag to capture · Esc to cancel"), QHash<quint32, QImage>(), std::nullopt, true,
        [](std::optional<QRectF> rect) {
            say(rect ? QStringLiteral("RESULT %1 %2 %3 %4").arg(rect->x()).arg(rect->y()).arg(rect->width()).arg(rect->height())
                     : QStringLiteral("RESULT none"));
            QTimer::singleShot(100, [] {
                int visible = 0;
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (qobject_cast<SelectionPanel*>(window) && window->isVisible()) ++visible;
                say(QStringLiteral("PANELS %1").arg(visible));
            });
        });
    selector->show();

    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        for (const auto& panel : selector->panels()) {
            if (panel && panel->holdsKeyboard()) {
                ready.stop();
                say(QStringLiteral("READY"));
            }
        }
    });
    ready.start(20);
    return app.exec();
}
