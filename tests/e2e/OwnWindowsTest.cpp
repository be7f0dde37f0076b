// Every still path of the real Vesk, driven as a user drives it, over a place where its own windows stand
// (the library, a pin, the recent-captures panel) above other programs' windows and the bare desktop: the
// saved pixels are what lies under Vesk's windows, never black, and text there is read.
#include "app/ShortcutManager.h"
#include "library/CaptureItem.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbScreenGrabber.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/HelperProcess.h"
#include "support/SavedPin.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using vesk::test::HelperProcess;
using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

const QSize screenSize(1280, 800);
const QString words = QStringLiteral("Vesk reads text");
// Another program's plain window at the top left and a window of words from the middle to the bottom-right
// corner, over it; the painted desktop at the top right and the bottom left.
const QRect plainPlace(0, 0, 760, 480);
const QRect wordsPlace(380, 300, 900, 500);
// Over the words.
const QRect pinPlace(700, 500, 240, 100);

// The saved picture and the root rectangle whose pixels it must hold.
struct Still {
    QImage image;
    QRect place;
};

class OwnWindows;

struct StillPath {
    const char* name;
    Still (OwnWindows::*take)();
};

void PrintTo(const StillPath& path, std::ostream* out) { *out << path.name; }

class OwnWindows : public testing::TestWithParam<StillPath> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        x.paintRoot(QColor(QStringLiteral("#403020")));
        plain = std::make_unique<HelperProcess>(
            x, QStringLiteral("screen_fixture"), QStringList{QStringLiteral("Other program;normal;#20a040;%1,%2,%3,%4")
                                                                 .arg(plainPlace.x())
                                                                 .arg(plainPlace.y())
                                                                 .arg(plainPlace.width())
                                                                 .arg(plainPlace.height())});
        ASSERT_EQ(plain->waitForReady(), QStringLiteral("ready"));
        text = std::make_unique<HelperProcess>(
            x, QStringLiteral("text_window"),
            QStringList{QStringLiteral("Words"), words,
                        QStringLiteral("%1,%2,%3,%4").arg(wordsPlace.x()).arg(wordsPlace.y()).arg(wordsPlace.width()).arg(wordsPlace.height())});
        ASSERT_EQ(text->waitForReady(), QStringLiteral("ready"));
        const auto wordsWindow = x.waitForWindow(QStringLiteral("^Words$"));
        ASSERT_TRUE(wordsWindow);
        ASSERT_EQ(x.windowGeometry(*wordsWindow), wordsPlace);
        // The screen before Vesk shows anything: what every still must hold where Vesk's windows stand.
        vesk::XcbScreenGrabber grabber(std::make_shared<vesk::XcbConnection>(x.display()));
        reference = grabber.grab(QRect(QPoint(), screenSize), vesk::ScreenComposition()).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(reference.size(), screenSize);

        ASSERT_FALSE(vesk::test::savePin(x, QStringLiteral("Pinned note"), pinPlace, screenSize.height(),
                                         QColor(QStringLiteral("#e0a030")))
                         .isEmpty());
        writeSettings();
        ASSERT_TRUE(x.startVesk(vesk));
        const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
        ASSERT_TRUE(window);
        library = *window;
        ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Pinned note$"))) << "the pin did not show";
        // Over both programs' windows and the words.
        x.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), library, QStringLiteral("500"), QStringLiteral("200")});
        ASSERT_TRUE(waitUntil([&] {
            const auto placed = x.windowGeometry(library);
            return placed && placed->topLeft() == QPoint(500, 200);
        }));

        // A first capture brings the recent-captures panel to the bottom-right corner, above everything.
        keysToLibrary(QStringLiteral("ctrl+3"));
        ASSERT_FALSE(nextCapture().isNull());
        std::optional<QString> found;
        ASSERT_TRUE(waitUntil([&] {
            found = visible(QStringLiteral("^Vesk · Recent captures$"));
            return found.has_value();
        })) << "no recent-captures panel";
        panel = x.windowGeometry(*found).value_or(QRect());
        ASSERT_FALSE(panel.isEmpty());
    }

    void TearDown() override
    {
        vesk.terminate();
        EXPECT_TRUE(vesk::test::ended(vesk));
    }

    // No editor after a capture; the default shortcuts, and Ctrl+Shift+Super+8 to freeze the screen and capture
    // an area and Ctrl+Shift+Super+9 to repeat the last area.
    void writeSettings() const
    {
        vesk::ShortcutManager::Map shortcuts = vesk::ShortcutManager::defaults();
        constexpr std::uint32_t mask = vesk::CaptureShortcut::control | vesk::CaptureShortcut::shift | vesk::CaptureShortcut::command;
        shortcuts[vesk::CaptureAction::frozenArea] = vesk::CaptureShortcut{28, mask, QStringLiteral("8")};
        shortcuts[vesk::CaptureAction::repeatArea] = vesk::CaptureShortcut{25, mask, QStringLiteral("9")};
        const QJsonObject settings{
            {QStringLiteral("openEditor"), false},
            {QStringLiteral("captureShortcuts"),
             QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(vesk::ShortcutManager::encode(shortcuts).toBase64())}}},
            {QStringLiteral("allInOneShortcutIntroduced"), true}};
        const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/defaults.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
    }

    bool xdotool(const QStringList& arguments) const { return x.run(QStringLiteral("xdotool"), arguments).has_value(); }
    static QStringList at(QPoint point) { return {QString::number(point.x()), QString::number(point.y())}; }

    // The first shown window whose name matches.
    std::optional<QString> visible(const QString& pattern) const
    {
        const auto found = x.run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        if (!found || found->trimmed().isEmpty()) return std::nullopt;
        return found->trimmed().split(QLatin1Char('\n')).first();
    }

    // Without a window manager the library takes the keyboard by being given the input focus.
    void keysToLibrary(const QString& keys) const
    {
        xdotool({QStringLiteral("windowraise"), library});
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), library});
        xdotool({QStringLiteral("key"), keys});
    }

    void drag(QPoint from, QPoint to) const
    {
        for (const QStringList& step : {QStringList{QStringLiteral("mousemove")} + at(from), QStringList{QStringLiteral("mousedown"), QStringLiteral("1")},
                                        QStringList{QStringLiteral("mousemove")} + at((from + to) / 2),
                                        QStringList{QStringLiteral("mousemove")} + at(to), QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}}) {
            xdotool(step);
        }
    }

    // Opens the live area selector with the keys and drags the area.
    void selectArea(const QString& keys, QRect area) const
    {
        keysToLibrary(keys);
        // "Capture area", or "Frozen capture area" over a frozen screen.
        ASSERT_TRUE(x.waitForWindow(QStringLiteral("apture area$"))) << "no area selector";
        // The selector takes the pointer once it is mapped.
        QThread::msleep(300);
        drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
    }

    // Opens the all-in-one overlay, picks the screenshot kind and the scope (1 area, 2 window, 3 display).
    void allInOne(const char* scope) const
    {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+super+1")});
        ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("^Vesk · All-in-one capture$")).has_value(); }))
            << "no all-in-one overlay";
        // The overlay takes the keyboard once it is mapped.
        QThread::msleep(300);
        xdotool({QStringLiteral("key"), QStringLiteral("s"), QLatin1String(scope)});
    }

    // The picture of the record the library gains next.
    QImage nextCapture()
    {
        QString added;
        waitUntil([&] {
            for (const vesk::CaptureItem& item : x.library()) {
                if (!seen.contains(item.idText())) added = item.filename;
            }
            return !added.isEmpty();
        }, 90000);
        for (const vesk::CaptureItem& item : x.library()) seen.insert(item.idText());
        if (added.isEmpty()) return {};
        return QImage(QDir(x.libraryFolder()).filePath(added)).convertToFormat(QImage::Format_RGB32);
    }

    // An area from the plain window's inside over the library, the desktop, the words and the pin to the
    // panel's middle.
    QRect area() const { return QRect(QPoint(300, 150), panel.center()); }

public:
    // The still paths, each driven as a user drives it.
    Still display()
    {
        keysToLibrary(QStringLiteral("ctrl+3"));
        return {nextCapture(), QRect(QPoint(), screenSize)};
    }

    Still areaStill()
    {
        selectArea(QStringLiteral("ctrl+4"), area());
        return {nextCapture(), area()};
    }

    Still frozenArea()
    {
        selectArea(QStringLiteral("ctrl+shift+super+8"), area());
        return {nextCapture(), area()};
    }

    Still repeatedArea()
    {
        selectArea(QStringLiteral("ctrl+4"), area());
        if (nextCapture().isNull()) return {};
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+super+9")});
        return {nextCapture(), area()};
    }

    // The words' window with the library, the pin and the panel over it: the picker offers it and takes its
    // own pixels. Its one row lies below the picker's heading and explanation.
    Still window()
    {
        keysToLibrary(QStringLiteral("ctrl+5"));
        const auto picker = x.waitForWindow(QStringLiteral("^Capture a window$"));
        if (!picker) return {};
        std::optional<QRect> frame;
        if (!waitUntil([&] {
                frame = x.windowGeometry(*picker);
                return frame && visible(QStringLiteral("^Capture a window$"));
            })) {
            return {};
        }
        xdotool(QStringList{QStringLiteral("mousemove")} + at(frame->topLeft() + QPoint(frame->width() / 2, 130)));
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        return {nextCapture(), wordsPlace};
    }

    // Text in an area of the words' window, under the library, the pin and the panel: the still is what lies
    // there, and the words reach the clipboard.
    Still textStill()
    {
        const QRect words(wordsPlace.topLeft() + QPoint(10, 10), panel.center());
        selectArea(QStringLiteral("ctrl+2"), words);
        Still still{nextCapture(), words};
        const QString pasted = QDir(x.environment().value(QStringLiteral("TMPDIR"), QDir::tempPath())).filePath(QStringLiteral("pasted.png"));
        waitUntil([&] {
            clipboard = x.run(vesk::test::builtProgram(QStringLiteral("clipboard_reader")), {pasted}).value_or(QString()).trimmed();
            return clipboard.startsWith(QStringLiteral("TEXT"));
        }, 90000);
        return still;
    }

    Still allInOneArea()
    {
        allInOne("1");
        drag(area().topLeft(), area().topLeft() + QPoint(area().width(), area().height()));
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return {nextCapture(), area()};
    }

    // Picked where the pin stands over the words' window.
    Still allInOneWindow()
    {
        allInOne("2");
        xdotool(QStringList{QStringLiteral("mousemove")} + at(pinPlace.center()));
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return {nextCapture(), wordsPlace};
    }

    Still allInOneDisplay()
    {
        allInOne("3");
        xdotool(QStringList{QStringLiteral("mousemove")} + at(pinPlace.center()));
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return {nextCapture(), QRect(QPoint(), screenSize)};
    }

protected:
    XvfbSession x{QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height())};
    std::unique_ptr<HelperProcess> plain;
    std::unique_ptr<HelperProcess> text;
    QImage reference;
    QProcess vesk;
    QString library;
    QRect panel;
    QSet<QString> seen;
    QString clipboard;
};

// How many pixels differ and the first of them, in root pixels; empty when none does.
std::string differences(const QImage& image, const QImage& expected, QPoint origin)
{
    int count = 0;
    std::string first;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (image.pixel(x, y) == expected.pixel(x, y)) continue;
            if (count++ == 0) {
                first = " first at " + std::to_string(origin.x() + x) + "," + std::to_string(origin.y() + y) + ": "
                        + image.pixelColor(x, y).name().toStdString() + " for " + expected.pixelColor(x, y).name().toStdString();
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}

} // namespace

TEST_P(OwnWindows, TheStillHoldsWhatLiesUnderVesksWindows)
{
    const Still still = (this->*GetParam().take)();
    ASSERT_FALSE(still.image.isNull()) << "no capture was added";
    // Vesk's windows do stand over the captured place.
    for (const QRect own : {*x.windowGeometry(library), pinPlace, panel}) {
        ASSERT_TRUE(own.intersects(still.place)) << own.x() << "," << own.y();
    }
    ASSERT_EQ(still.image.size(), still.place.size());
    EXPECT_EQ(differences(still.image, reference.copy(still.place), still.place.topLeft()), std::string());
    if (std::string(GetParam().name) == "Text") { EXPECT_EQ(clipboard, QStringLiteral("TEXT ") + words); }
}

INSTANTIATE_TEST_SUITE_P(
    EveryStillPath, OwnWindows,
    testing::Values(StillPath{"Area", &OwnWindows::areaStill}, StillPath{"Display", &OwnWindows::display},
                    StillPath{"Window", &OwnWindows::window}, StillPath{"Text", &OwnWindows::textStill},
                    StillPath{"FrozenArea", &OwnWindows::frozenArea}, StillPath{"RepeatedArea", &OwnWindows::repeatedArea},
                    StillPath{"AllInOneArea", &OwnWindows::allInOneArea},
                    StillPath{"AllInOneWindow", &OwnWindows::allInOneWindow},
                    StillPath{"AllInOneDisplay", &OwnWindows::allInOneDisplay}),
    [](const testing::TestParamInfo<StillPath>& info) { return std::string(info.param.name); });
