// The real Vesk captures places where its own windows stand (the library, the recent-captures panel) over
// another program's window and the bare desktop: the saved pixels are what lies under them, never black.
#include "library/CaptureItem.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

const QColor desktop(QStringLiteral("#403020"));
const QColor terminal(QStringLiteral("#20a040"));

class OwnWindows : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        x.paintRoot(desktop);
        // Another program's window over the left of the screen, one colour throughout (text and cursor too).
        xterm.setProcessEnvironment(x.environment());
        xterm.start(QStringLiteral("xterm"), {QStringLiteral("-title"), QStringLiteral("Other program"), QStringLiteral("-bg"),
                                              terminal.name(), QStringLiteral("-fg"), terminal.name(), QStringLiteral("-cr"),
                                              terminal.name(), QStringLiteral("-geometry"), QStringLiteral("80x30+0+0"),
                                              QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600")});
        const auto other = x.waitForWindow(QStringLiteral("^Other program$"));
        ASSERT_TRUE(other);
        const auto frame = x.windowGeometry(*other);
        ASSERT_TRUE(frame);
        otherFrame = *frame;

        const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile settings(folder + QStringLiteral("/defaults.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"openEditor":false})");
        settings.close();
        ASSERT_TRUE(x.startVesk(vesk));
        const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
        ASSERT_TRUE(window);
        library = *window;
        // Half over the other program's window, half over the desktop.
        x.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), library, QString::number(otherFrame.right() - 200),
                                          QStringLiteral("100")});
        ASSERT_TRUE(waitUntil([&] {
            const auto placed = x.windowGeometry(library);
            return placed && placed->x() == otherFrame.right() - 200;
        }));
        libraryFrame = *x.windowGeometry(library);
    }

    void TearDown() override
    {
        vesk.terminate();
        EXPECT_TRUE(vesk.waitForFinished(15000));
        xterm.terminate();
        xterm.waitForFinished(5000);
    }

    void keysToLibrary(const QString& keys) const
    {
        x.run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), library});
        x.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), library});
        x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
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
        }, 30000);
        for (const vesk::CaptureItem& item : x.library()) seen.insert(item.idText());
        if (added.isEmpty()) return {};
        return QImage(QDir(x.libraryFolder()).filePath(added)).convertToFormat(QImage::Format_RGB32);
    }

    // What lies under a root point: the other program's window or the desktop.
    QColor under(QPoint point) const { return otherFrame.contains(point) ? terminal : desktop; }

    XvfbSession x{QStringLiteral("1280x800x24")};
    QProcess xterm;
    QProcess vesk;
    QString library;
    QRect otherFrame;
    QRect libraryFrame;
    QSet<QString> seen;
};

TEST_F(OwnWindows, StillsShowWhatLiesUnderVesksWindows)
{
    const QList<QPoint> underLibrary = {libraryFrame.topLeft() + QPoint(20, 20), libraryFrame.topLeft() + QPoint(300, 40),
                                        libraryFrame.center(), libraryFrame.bottomRight() - QPoint(20, 20)};
    keysToLibrary(QStringLiteral("ctrl+3"));
    const QImage display = nextCapture();
    ASSERT_EQ(display.size(), QSize(1280, 800));
    for (const QPoint point : underLibrary) {
        if (!display.rect().contains(point)) continue;
        EXPECT_EQ(display.pixelColor(point), under(point)) << "display, library at " << point.x() << "," << point.y();
    }

    // The recent-captures panel now stands in the bottom-right corner, above everything.
    std::optional<QString> panel;
    ASSERT_TRUE(waitUntil([&] {
        const auto found = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             QStringLiteral("--name"), QStringLiteral("^Vesk · Recent captures$")});
        if (found && !found->trimmed().isEmpty()) panel = found->split(QLatin1Char('\n')).first();
        return panel.has_value();
    })) << "no recent-captures panel";
    const QRect panelFrame = x.windowGeometry(*panel).value_or(QRect());
    ASSERT_FALSE(panelFrame.isEmpty());

    // An area from inside the library window to inside the panel.
    const QPoint from = libraryFrame.topLeft() + QPoint(10, 10);
    const QPoint to = panelFrame.center();
    keysToLibrary(QStringLiteral("ctrl+4"));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Capture area$")));
    QThread::msleep(300);
    const auto at = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    for (const QStringList& step : {QStringList{QStringLiteral("mousemove")} + at(from), QStringList{QStringLiteral("mousedown"), QStringLiteral("1")},
                                    QStringList{QStringLiteral("mousemove")} + at((from + to) / 2),
                                    QStringList{QStringLiteral("mousemove")} + at(to), QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}}) {
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), step));
    }
    const QImage area = nextCapture();
    ASSERT_EQ(area.size(), QSize(to.x() - from.x(), to.y() - from.y()));
    QList<QPoint> samples = underLibrary;
    samples << panelFrame.topLeft() + QPoint(10, 10) << panelFrame.center() - QPoint(10, 10);
    for (const QPoint point : samples) {
        if (!QRect(from, to - QPoint(1, 1)).contains(point)) continue;
        EXPECT_EQ(area.pixelColor(point - from), under(point)) << "area at " << point.x() << "," << point.y();
    }
}

} // namespace
