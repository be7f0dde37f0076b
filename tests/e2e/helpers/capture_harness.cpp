// Runs the screenshot controller of Vesk against the real X display, with the library in the XDG folders
// of the environment. Commands on standard input, one per line: a capture mode (area, display, window,
// text, repeatArea, frozenArea), "allInOne" to toggle the all-in-one capture, or "pick <title>" to click the
// picker row of that title. It reports:
//   SELECTOR             an area selector or the all-in-one overlay is up and holds the keyboard
//   ROW <title>          each row of a window picker that was shown, then PICKER
//   STATUS <text>        every new status line
//   CLIPBOARD <text>     text put on the clipboard
//   IDLE                 the capture that was asked for has ended and what it took is saved (a text capture
//                        recognises its text after that)
#include "app/FeatureHooks.h"
#include "capture/CaptureController.h"
#include "capture/RegionSelector.h"
#include "capture/SelectionPanel.h"
#include "capture/WindowPicker.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "capture/allinone/UnifiedCaptureSelector.h"
#include "library/AppModel.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace vesk;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(QString(line).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
}

std::optional<CaptureMode> modeNamed(const QString& name)
{
    const std::pair<const char*, CaptureMode> modes[] = {
        {"area", CaptureMode::area}, {"display", CaptureMode::display}, {"window", CaptureMode::window},
        {"text", CaptureMode::text}, {"repeatArea", CaptureMode::repeatArea}, {"frozenArea", CaptureMode::frozenArea}};
    for (const auto& [text, mode] : modes) {
        if (name == QLatin1String(text)) return mode;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    ImageInput::raiseAllocationLimit();
    Platform::installDefaults();
    installFeatureHooks();
    AppModel& model = AppModel::shared();
    CaptureController& controller = CaptureController::shared();
    UnifiedCaptureController& unified = UnifiedCaptureController::shared();

    // One ordinary window of our own, which every capture must leave out.
    QMainWindow own;
    own.setWindowTitle(QStringLiteral("Vesk harness"));
    own.setStyleSheet(QStringLiteral("background: #ff00ff"));
    own.setGeometry(1500, 800, 300, 200);
    own.show();

    QObject::connect(&model, &AppModel::statusChanged, [&] { say(QStringLiteral("STATUS ") + model.status()); });
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, [] {
        const QString text = QApplication::clipboard()->text();
        if (!text.isEmpty()) say(QStringLiteral("CLIPBOARD ") + text);
    });

    bool asked = false;
    bool selectorSaid = false;
    QPointer<QWidget> pickerSaid;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QList<QPointer<SelectionPanel>> panels;
        if (controller.selector) panels = controller.selector->panels();
        else if (unified.selector) panels = unified.selector->panels();
        if (!selectorSaid) {
            for (const auto& panel : std::as_const(panels)) {
                if (panel && panel->holdsKeyboard()) {
                    selectorSaid = true;
                    say(QStringLiteral("SELECTOR"));
                }
            }
        }
        if (controller.picker && controller.picker->isVisible() && pickerSaid != controller.picker) {
            pickerSaid = controller.picker;
            for (const ScreenWindow& window : controller.picker->findChild<WindowPicker*>()->windows())
                say(QStringLiteral("ROW ") + WindowPicker::rowTitle(window));
            say(QStringLiteral("PICKER"));
        }
        if (asked && !controller.isCapturing() && !controller.frozenTask && !model.saving()) {
            asked = false;
            say(QStringLiteral("IDLE"));
        }
    });
    watch.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) return app.quit();
        pending.append(buffer, got);
        while (pending.contains('\n')) {
            const QString line = QString::fromUtf8(pending.left(pending.indexOf('\n'))).trimmed();
            pending.remove(0, pending.indexOf('\n') + 1);
            if (line.startsWith(QLatin1String("pick "))) {
                const QString title = line.mid(5);
                auto* picker = controller.picker ? controller.picker->findChild<WindowPicker*>() : nullptr;
                for (int i = 0; picker && i < picker->windows().size(); ++i) {
                    if (WindowPicker::rowTitle(picker->windows().at(i)) == title) {
                        asked = true;
                        picker->rows().at(i)->click();
                        break;
                    }
                }
            } else if (line == QLatin1String("allInOne")) {
                selectorSaid = false;
                asked = true;
                unified.toggle();
            } else if (const auto mode = modeNamed(line)) {
                selectorSaid = false;
                asked = *mode != CaptureMode::window;
                controller.run(*mode);
            }
        }
    });
    return app.exec();
}
