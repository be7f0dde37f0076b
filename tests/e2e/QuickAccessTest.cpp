// The recent-captures panel of the real vesk under a private Xvfb: a display capture with the editor
// setting off brings the panel up in its corner, Escape hides it, and Ctrl+C in it copies the capture.
#include "library/CaptureItem.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

class QuickAccessApp : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile settings(folder + QStringLiteral("/defaults.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // Without the automatic copy, only the panel's Ctrl+C puts the capture on the clipboard.
        settings.write(R"({"openEditor":false,"autoCopy":false})");
        settings.close();

        ASSERT_TRUE(x.startVesk(vesk));
        const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
        ASSERT_TRUE(window);
        library = *window;
    }

    // Quitting with the panel shown must not be held up by it.
    void TearDown() override
    {
        vesk.terminate();
        EXPECT_TRUE(vesk::test::ended(vesk));
    }

    std::optional<QString> xdotool(const QStringList& arguments) const { return x.run(QStringLiteral("xdotool"), arguments); }

    // Keys typed into a window that is given the keyboard first (there is no window manager).
    void keysTo(const QString& window, const QString& keys) const
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), keys});
    }

    std::optional<QString> visiblePanel() const
    {
        const std::optional<QString> ids = xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Vesk · Recent captures$")});
        const QStringList found = ids.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (found.isEmpty()) return std::nullopt;
        return found.first();
    }

    // The picture another program pastes from the clipboard, if any.
    std::optional<QImage> pasted() const
    {
        const QString path = QDir(x.environment().value(QStringLiteral("TMPDIR"), QDir::tempPath())).filePath(QStringLiteral("pasted.png"));
        QFile::remove(path);
        const std::optional<QString> answer = x.run(vesk::test::builtProgram(QStringLiteral("clipboard_reader")), {path});
        if (!answer || !answer->startsWith(QStringLiteral("IMAGE"))) return std::nullopt;
        return QImage(path);
    }

    XvfbSession x{QStringLiteral("1280x800x24")};
    QProcess vesk;
    QString library;
};

TEST_F(QuickAccessApp, ADisplayCaptureShowsThePanelInItsCornerAndItsKeysHideAndCopy)
{
    keysTo(library, QStringLiteral("ctrl+3"));
    ASSERT_TRUE(waitUntil([&] { return x.library().size() == 1; })) << "the display capture did not reach the library";
    std::optional<QString> panel;
    ASSERT_TRUE(waitUntil([&] { return (panel = visiblePanel()).has_value(); })) << "no recent-captures panel";
    // Bottom-right corner of 1280 × 800, 20 points from both edges.
    EXPECT_TRUE(waitUntil([&] { return x.windowGeometry(*panel) == QRect(892, 396, 368, 384); }))
        << "panel at " << x.windowGeometry(*panel).value_or(QRect()).x() << "," << x.windowGeometry(*panel).value_or(QRect()).y();
    const QString hints =
        x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), *panel, QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP")})
            .value_or(QString());
    EXPECT_TRUE(hints.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << hints.toStdString();
    EXPECT_TRUE(hints.contains(QStringLiteral("4294967295"))) << "on every desktop";
    EXPECT_NE(xdotool({QStringLiteral("getwindowfocus")}).value_or(QString()).trimmed(), *panel)
        << "shown for a new capture, the panel leaves the keyboard where it was";
    EXPECT_FALSE(pasted()) << "the clipboard stays empty until the panel copies";

    // Given the keyboard afterwards, as a window manager gives it, the panel previews on Space.
    keysTo(*panel, QStringLiteral("space"));
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Screenshot$"), std::chrono::seconds(20))) << "Space did not preview";

    keysTo(*panel, QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return !visiblePanel(); })) << "Escape did not hide the panel";

    // The menu key brings it back with the keyboard, and Ctrl+C copies the shown capture.
    keysTo(library, QStringLiteral("ctrl+shift+l"));
    ASSERT_TRUE(waitUntil([&] { return (panel = visiblePanel()).has_value(); })) << "Ctrl+Shift+L did not show the panel";
    keysTo(*panel, QStringLiteral("ctrl+c"));
    std::optional<QImage> copied;
    ASSERT_TRUE(waitUntil([&] { return (copied = pasted()).has_value(); })) << "Ctrl+C put no picture on the clipboard";
    const vesk::CaptureItem item = x.library().first();
    const QImage original(QDir(x.libraryFolder()).filePath(item.filename));
    EXPECT_EQ(copied->size(), QSize(1280, 800));
    // Pixels only: the two decodes may carry different colour-space tags.
    const QImage received = copied->convertToFormat(QImage::Format_RGB32);
    const QImage stored = original.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(received.size(), stored.size());
    int differing = 0;
    for (int row = 0; row < received.height(); ++row) {
        for (int column = 0; column < received.width(); ++column) differing += received.pixel(column, row) != stored.pixel(column, row);
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
