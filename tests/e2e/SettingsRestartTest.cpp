// The settings survive a restart of the real vesk binary: read at start, all written back when it quits; and
// settings that cannot be written never end it.
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/SmallDisk.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

using vesk::test::XvfbSession;

namespace {

// Takes Vesk through one whole life: start, library window up, SIGTERM, exit code 0. A failed
// ASSERT here leaves only this helper, so the calling test goes on to its own checks of the file.
void runUntilShown(const XvfbSession& x)
{
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    EXPECT_EQ(vesk.exitCode(), 0);
}

// The middle of the first widget of the dumped view that `matches`, in the view's window.
std::optional<QPoint> centreOf(const QString& view, const std::function<bool(const nlohmann::json&)>& matches)
{
    QProcess dump;
    vesk::test::startBuiltProgram(dump, QStringLiteral("widget_dump"), {view});
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0) return std::nullopt;
    for (const QByteArray& bytes : dump.readAllStandardOutput().split('\n')) {
        // Splitting at newlines leaves an empty piece after the last one, and the parse below
        // throws on empty text.
        if (bytes.isEmpty()) continue;
        const auto line = nlohmann::json::parse(bytes.toStdString());
        if (!matches(line)) continue;
        const auto& g = line["geometry"];
        // The geometry is read as x, y, width and height, halved in whole numbers: [10, 20, 101,
        // 30] gives (60, 35).
        return QPoint(g[0].get<int>() + g[2].get<int>() / 2, g[1].get<int>() + g[3].get<int>() / 2);
    }
    return std::nullopt;
}

void click(const XvfbSession& x, const QString& window, QPoint at)
{
    // The click names no window and lands wherever the pointer is, so the move has to come first.
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                                      QString::number(at.y())});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
}

nlohmann::json readSettings(const QString& path)
{
    QFile file(path);
    // A file that does not open is reported but does not stop the read: the empty text parses,
    // with exceptions off, to a discarded value that is no object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

} // namespace

TEST(SettingsRestart, KeepsStoredSettingsAndWritesEveryKey)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
    const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
    const QString path = folder + QStringLiteral("/defaults.json");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The block closes the file, so its text is written out before Vesk starts and reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only five keys are stored, so the others counted below must come from Vesk itself.
        file.write(R"({"captureDelay":3,"systemAudio":false,"exportFormat":"jpeg","jpegQuality":5,"interfaceAppearance":"dark"})");
    }

    runUntilShown(x);
    auto first = readSettings(path);
    // Stops at a missing or broken file, before the lookups by key, which need an object.
    ASSERT_TRUE(first.is_object());
    // The 28 settings, the interface appearance, the stored shortcuts and their all-in-one introduction.
    EXPECT_EQ(first.size(), 31u);
    EXPECT_TRUE(first.contains("captureShortcuts"));
    EXPECT_TRUE(first.contains("allInOneShortcutIntroduced"));
    EXPECT_EQ(first["captureDelay"], 3);
    EXPECT_EQ(first["systemAudio"], false);
    EXPECT_EQ(first["exportFormat"], "jpeg");
    // The stored 5 comes back as 1.0, the one value of the five that changes on the way through.
    EXPECT_EQ(first["jpegQuality"], 1.0);
    EXPECT_EQ(first["interfaceAppearance"], "dark");

    // The second run starts from what the first one wrote, so equality shows that a full file
    // passes through unchanged.
    runUntilShown(x);
    EXPECT_EQ(readSettings(path), first);
}

// Choosing an appearance used to end Vesk (an uncaught error) when the settings could not be written.
TEST(SettingsRestart, AnAppearanceThatCannotBeSavedKeepsVeskRunning)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
    const QString config = x.environment().value(QStringLiteral("XDG_CONFIG_HOME"));
    const vesk::test::SmallDisk disk(config, "1m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    // Made once the disk is mounted, so that the folder lies on it and turns read-only with it.
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/Vesk")));
    // 5e-1 is an unusual spelling of 0.5: a rewrite with the same values would most likely still
    // change the bytes compared at the end.
    const QByteArray stored = R"({"interfaceAppearance":"light","jpegQuality":5e-1})";
    {
        QFile file(config + QStringLiteral("/Vesk/defaults.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    ASSERT_TRUE(disk.makeReadOnly()) << "a read-only home";

    // The positions come from separate dump runs before Vesk starts, so they hold only while the
    // real windows are laid out like the dumped views.
    const auto settingsButton = centreOf(QStringLiteral("library"), [](const nlohmann::json& line) {
        return line["class"] == "QPushButton" && line["text"] == "Settings";
    });
    const auto darkCard = centreOf(QStringLiteral("settings"), [](const nlohmann::json& line) {
        return line["accessibleName"] == "Dark appearance";
    });
    const auto doneButton = centreOf(QStringLiteral("settings"), [](const nlohmann::json& line) {
        return line["class"] == "QPushButton" && line["text"] == "Done";
    });
    // All three are dereferenced below, which needs a value in each.
    ASSERT_TRUE(settingsButton && darkCard && doneButton) << "the views were not dumped";

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    const auto library = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library.has_value());
    click(x, *library, *settingsButton);
    const auto settings = x.waitForWindow(QStringLiteral("^Settings$"));
    ASSERT_TRUE(settings.has_value());
    click(x, *settings, *darkCard);
    // Done is taken after the choice: once the sheet is gone, the choice was handled.
    click(x, *settings, *doneButton);
    EXPECT_TRUE(vesk::test::waitUntil([&] {
        const auto found = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             QStringLiteral("--name"), QStringLiteral("^Settings$")});
        // No result and an empty one both count as gone. The process state is asked too, so a Vesk
        // that ended also stops this wait, which has no deadline.
        return vesk.state() != QProcess::Running || !found || found->trimmed().isEmpty();
    }, vesk::test::withoutDeadline));
    // The sheet also vanishes when Vesk dies, so only this check tells a handled choice from a
    // crash.
    ASSERT_EQ(vesk.state(), QProcess::Running) << "exit code " << vesk.exitCode();

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    // A crash during the quit, when the settings are written back, would show here.
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
    QFile file(config + QStringLiteral("/Vesk/defaults.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
}
