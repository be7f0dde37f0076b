// The settings survive a restart of the real vesk binary: read at start, all written back when it quits.
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using vesk::test::XvfbSession;

namespace {

void runUntilShown(const XvfbSession& x)
{
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    vesk.terminate();
    ASSERT_TRUE(vesk.waitForFinished(15000));
    EXPECT_EQ(vesk.exitCode(), 0);
}

nlohmann::json readSettings(const QString& path)
{
    QFile file(path);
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
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"captureDelay":3,"systemAudio":false,"exportFormat":"jpeg","jpegQuality":5,"interfaceAppearance":"dark"})");
    }

    runUntilShown(x);
    auto first = readSettings(path);
    ASSERT_TRUE(first.is_object());
    // The 28 settings, the interface appearance, the stored shortcuts and their all-in-one introduction.
    EXPECT_EQ(first.size(), 31u);
    EXPECT_TRUE(first.contains("captureShortcuts"));
    EXPECT_TRUE(first.contains("allInOneShortcutIntroduced"));
    EXPECT_EQ(first["captureDelay"], 3);
    EXPECT_EQ(first["systemAudio"], false);
    EXPECT_EQ(first["exportFormat"], "jpeg");
    EXPECT_EQ(first["jpegQuality"], 1.0);
    EXPECT_EQ(first["interfaceAppearance"], "dark");

    runUntilShown(x);
    EXPECT_EQ(readSettings(path), first);
}
