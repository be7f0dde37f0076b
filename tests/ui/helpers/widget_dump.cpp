// Builds one of Vesk's views offscreen on a seeded temporary library, applies scripted actions, and prints
// one JSON line per visible widget, for end-to-end checks of what a view shows.
//
//   widget_dump <view> [--seed N | --library FOLDER] [action]...
//
// Views: "library" (the library window, with the shell's menu bar, over N captures, 3 by default, or over
// an existing library folder, which it only reads), "editor" (the editor window of the first capture) and
// "timeline" (the recording editor's trim controls over a generated recording of N seconds, 8 by default,
// with a preview player that only records what it is asked) and "recording" (the recording editor window over
// such a recording, loaded, with the shell's menu bar, at the size the shell opens it).
// Each line carries the widget's geometry in the window; a capture card's line also names its capture and
// whether its thumbnail has arrived (the dump waits a while for them), a sidebar row's line its trailing
// text (a count, a key), and a timeline part's line the value it announces (a time). Actions, applied in order, each
// followed by the event loop settling:
//   click:<path>          a left click in the middle of the widget
//   type:<path>=<text>    focuses the widget and types the text
//   key:<path>=<keys>     focuses the widget and presses a key sequence ("Return", "Ctrl+Z")
//   resize:<w>x<h>        resizes the window
// A path names a widget from the window down, one segment per level: its object name, or its class and
// its index among the siblings of that class ("QLabel#1"). The printed lines carry the same paths.
#include "app/AppDelegate.h"
#include "app/FeatureHooks.h"
#include "app/MenuActions.h"
#include "app/ShortcutManager.h"
#include "editor/canvas/EditorWindow.h"
#include "editor/document/EditorDocument.h"
#include "library/AppModel.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "ui/AppInterface.h"
#include "ui/SidebarButtonStyle.h"
#include "ui/VeskWindow.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/RecordingEditorWindow.h"
#include "videoeditor/views/TimelineGestureArea.h"
#include "videoeditor/views/VideoEditorView.h"
#include "videoeditor/views/VideoTrimControls.h"
#include "windows/CaptureCard.h"
#include "windows/LibraryView.h"
#include "windows/SettingsView.h"

#include "support/AwaitTask.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeScreenAccess.h"
#include "support/FakePreviewPlayer.h"
#include "support/MediaFixture.h"
#include "support/WidgetPath.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

using namespace vesk;
using Line = nlohmann::ordered_json;

namespace {

int fail(const QString& sentence)
{
    std::fprintf(stderr, "%s\n", sentence.toUtf8().constData());
    return 2;
}

void settle()
{
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
}

std::string text(const QString& value)
{
    return value.toStdString();
}

Line lineFor(QWidget* widget, QWidget* window)
{
    Line line = Line::object();
    line["path"] = text(test::widgetPath(widget, window));
    line["class"] = widget->metaObject()->className();
    const QVariant shown = widget->property("text");
    line["text"] = shown.isValid() ? Line(text(shown.toString())) : Line(nullptr);
    line["toolTip"] = text(widget->toolTip());
    line["accessibleName"] = text(widget->accessibleName());
    line["enabled"] = widget->isEnabled();
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    line["checked"] = button && button->isCheckable() ? Line(button->isChecked()) : Line(nullptr);
    const QVariant symbol = widget->property("vesk.symbol");
    line["symbol"] = symbol.isValid() ? Line(text(symbol.toString())) : Line(nullptr);
    const QRect frame(widget->mapTo(window, QPoint(0, 0)), widget->size());
    line["geometry"] = widget == window ? Line::array({0, 0, frame.width(), frame.height()})
                                        : Line::array({frame.x(), frame.y(), frame.width(), frame.height()});
    if (button && !SidebarButtonStyle::trailingText(button).isEmpty()) {
        line["trailing"] = text(SidebarButtonStyle::trailingText(button));
    }
    if (const auto* card = qobject_cast<CaptureCard*>(widget)) {
        line["capture"] = {{"title", text(card->item().title)},
                           {"video", card->item().isVideo},
                           {"thumbnail", !card->thumbnail().isNull()}};
    }
    if (const auto* part = qobject_cast<TimelineGestureArea*>(widget)) line["value"] = text(part->accessibleValue());
    if (const auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
        Line items = Line::array();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            items.push_back(text(view->model()->index(row, 0, view->rootIndex()).data().toString()));
        }
        line["items"] = items;
    }
    return line;
}

QImage seedImage(int index)
{
    QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv((index * 67) % 360, 90, 230));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawRect(20, 20, 600, 360);
    return image;
}

// The seeded library's titles: the last one looks like markup, which every view must show as written.
QString seedTitle(int index, int count)
{
    return index == count - 1 ? QStringLiteral("<b>Launch</b> notes") : QStringLiteral("Screenshot %1").arg(index + 1);
}

int apply(QWidget* window, const QString& action)
{
    const qsizetype colon = action.indexOf(QLatin1Char(':'));
    if (colon < 0) return fail(QStringLiteral("Unknown action \"%1\".").arg(action));
    const QString verb = action.left(colon);
    QString target = action.mid(colon + 1);
    if (verb == QLatin1String("resize")) {
        const QStringList sides = target.split(QLatin1Char('x'));
        if (sides.size() != 2) return fail(QStringLiteral("Write the size as <width>x<height>."));
        window->resize(sides[0].toInt(), sides[1].toInt());
        settle();
        return 0;
    }
    QString argument;
    if (verb == QLatin1String("type") || verb == QLatin1String("key")) {
        const qsizetype equals = target.indexOf(QLatin1Char('='));
        if (equals < 0) return fail(QStringLiteral("Write the action as %1:<path>=<value>.").arg(verb));
        argument = target.mid(equals + 1);
        target = target.left(equals);
    }
    QWidget* widget = test::widgetAt(window, target);
    if (!widget) return fail(QStringLiteral("No widget at \"%1\".").arg(target));
    if (!widget->isVisible()) return fail(QStringLiteral("The widget at \"%1\" is not visible.").arg(target));
    if (verb == QLatin1String("click")) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    } else if (verb == QLatin1String("type")) {
        widget->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(widget, argument);
    } else if (verb == QLatin1String("key")) {
        const QKeySequence keys(argument);
        if (keys.isEmpty()) return fail(QStringLiteral("Unknown keys \"%1\".").arg(argument));
        widget->setFocus(Qt::OtherFocusReason);
        QTest::keySequence(widget, keys);
    } else {
        return fail(QStringLiteral("Unknown action \"%1\".").arg(verb));
    }
    settle();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen and on folders of its own, whatever the caller's environment.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vesk-dump-XXXXXX"));
    if (!root.isValid()) return fail(QStringLiteral("Could not create a temporary folder."));
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [variable, name] : folders) {
        const QString folder = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::setenv(variable, QFile::encodeName(folder).constData(), 1);
    }
    // A desktop's screen, where windows open at the size the shell gives them.
    const QString screens = root.filePath(QStringLiteral("screens.json"));
    QFile config(screens);
    if (!config.open(QIODevice::WriteOnly)
        || config.write(R"({"screens":[{"name":"desktop","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1}]})") < 0) {
        return fail(QStringLiteral("Could not write the screen configuration."));
    }
    config.close();
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + QFile::encodeName(screens)).constData(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesk"));
    installFeatureHooks();

    QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.isEmpty()) return fail(QStringLiteral("Name a view: library, editor, timeline, recording or settings."));
    const QString view = arguments.takeFirst();
    int seed = 3;
    bool seeded = false;
    QString libraryFolder;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--seed")) {
        arguments.removeFirst();
        seed = arguments.takeFirst().toInt();
        seeded = true;
    } else if (arguments.size() >= 2 && arguments.first() == QLatin1String("--library")) {
        arguments.removeFirst();
        libraryFolder = arguments.takeFirst();
        seed = 0;
    }

    // The screen can be read, as it can by the running app under Xvfb: no permission banner pushes the library's
    // cards below where the app shows them.
    Platform::setScreenAccess(std::make_shared<test::FakeScreenAccess>(true));
    UserDefaults defaults(root.filePath(QStringLiteral("config/defaults.json")));
    AppModel model(libraryFolder.isEmpty() ? root.filePath(QStringLiteral("library")) : libraryFolder, defaults);
    // Recognition would only add search text; the seeded captures need none.
    model.recognizeCapture = [](QImage) -> QCoro::Task<QString> { co_return QString(); };
    QList<CaptureItem> items = model.items();
    try {
        for (int index = 0; index < seed; ++index) {
            items.append(test::awaitTask(model.add(seedImage(index), seedTitle(index, seed), false, std::nullopt)));
        }
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
    settle();

    std::unique_ptr<VideoEditorModel> recording; // outlives the window that shows it
    std::unique_ptr<QWidget> window;
    AppDelegate delegate; // never launched: it only lends the menu bar to the library window
    MenuActions menus(delegate);
    std::unique_ptr<ShortcutManager> shortcuts;
    std::shared_ptr<EditorDocument> document;
    test::FakeDesktopAppearance desktopLook;
    AppInterface appearance(defaults, desktopLook);
    if (view == QLatin1String("library")) {
        shortcuts = std::make_unique<ShortcutManager>(defaults, Platform::hotKeys());
        auto* main = new VeskWindow;
        main->setObjectName(QStringLiteral("library"));
        main->setWindowTitle(QStringLiteral("Vesk"));
        main->setCentralWidget(new LibraryView(model, *shortcuts));
        main->setMenuBar(menus.buildMenuBar(main));
        main->resize(1190, 790);
        main->show();
        window.reset(main);
        // Thumbnails arrive from worker threads; give them a moment, as a user would.
        QElapsedTimer waited;
        waited.start();
        const auto loaded = [&main] {
            for (const CaptureCard* card : main->findChildren<CaptureCard*>()) {
                if (card->isVisible() && card->thumbnail().isNull() && QFile::exists(card->filePath())) return false;
            }
            return true;
        };
        while (!loaded() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } else if (view == QLatin1String("editor")) {
        if (items.isEmpty()) return fail(QStringLiteral("The editor needs at least one seeded capture."));
        const CaptureItem& item = items.first();
        const QDir library(model.library());
        document = std::make_shared<EditorDocument>(seedImage(0), item,
                                                    library.filePath(item.idText() + QStringLiteral(".vesk")), nullptr);
        auto* editor = new EditorWindow(document, &model, true);
        editor->setObjectName(QStringLiteral("editor"));
        window.reset(editor);
    } else if (view == QLatin1String("timeline")) {
        test::MediaFixture fixture;
        fixture.frames = int(fixture.frameRate) * (seeded ? std::max(seed, 1) : 8);
        const QString video = fixture.write(root.filePath(QStringLiteral("recording.mp4")));
        recording = std::make_unique<VideoEditorModel>(
            video, std::make_unique<test::FakePreviewPlayer>(std::make_shared<test::FakePreviewPlayer::Record>()));
        test::awaitTask(recording->prepare());
        test::awaitTask(recording->waitForPreview());
        auto* controls = new VideoTrimControls(*recording, [] {});
        controls->setObjectName(QStringLiteral("timeline"));
        controls->resize(1000, 420);
        controls->show();
        controls->refreshNow();
        window.reset(controls);
    } else if (view == QLatin1String("recording")) {
        test::MediaFixture fixture;
        fixture.frames = int(fixture.frameRate) * (seeded ? std::max(seed, 1) : 8);
        CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = QStringLiteral("Recording");
        item.filename = QStringLiteral("recording.mp4");
        item.width = fixture.size.width();
        item.height = fixture.size.height();
        item.isVideo = true;
        const QString video = fixture.write(root.filePath(item.filename));
        auto editorModel = std::make_shared<VideoEditorModel>(
            video, std::make_unique<test::FakePreviewPlayer>(std::make_shared<test::FakePreviewPlayer::Record>()));
        auto* editor = new RecordingEditorWindow(item, editorModel, false);
        editor->setObjectName(QStringLiteral("recording"));
        editor->setMenuBar(menus.buildMenuBar(editor));
        editor->centre(QSize(1000, 780));
        editor->show();
        QElapsedTimer waited;
        waited.start();
        while (!editorModel->range() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        test::awaitTask(editorModel->waitForPreview());
        editor->view().refreshNow();
        window.reset(editor);
    } else if (view == QLatin1String("settings")) {
        // The sheet as the library window presents it: the view filling a 760 × 620 dialog.
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("settings"));
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SettingsView(model, appearance, [] { return new QWidget; }, sheet));
        sheet->resize(760, 620);
        sheet->show();
        window.reset(sheet);
    } else {
        return fail(QStringLiteral("Unknown view \"%1\": name library, editor, timeline, recording or settings.").arg(view));
    }
    settle();

    for (const QString& action : std::as_const(arguments)) {
        if (const int status = apply(window.get(), action)) return status;
    }

    QList<QWidget*> widgets{window.get()};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* widget : std::as_const(widgets)) {
        if (!widget->isVisible()) continue;
        std::printf("%s\n", lineFor(widget, window.get()).dump().c_str());
    }
    std::fflush(stdout);
    return 0;
}
