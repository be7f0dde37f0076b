// The real vesk under a private Xvfb: the bug-report window from the Help menu, and the Cloud window from the
// library's sidebar.
#include "platform/Platform.h"
#include "platform/recognition/Recognizer.h"
#include "platform/screen/ScreenGrabber.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/PrivateSecretService.h"
#include "support/X11ScreenServices.h"
#include "support/XvfbSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using vesk::test::XvfbSession;

namespace {

// The centre, in window coordinates, of the library's widget with this text, where the widget dump lays the
// library window out with the same fonts and style.
std::optional<QPoint> libraryWidgetCentre(const QString& text)
{
    QProcess dump;
    vesk::test::startWithTest(dump, vesk::test::builtProgram(QStringLiteral("widget_dump")), {QStringLiteral("library"), QStringLiteral("--seed"), QStringLiteral("0")});
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0) return std::nullopt;
    for (const QByteArray& line : dump.readAllStandardOutput().split('\n')) {
        const QJsonObject widget = QJsonDocument::fromJson(line).object();
        if (widget.value(QStringLiteral("text")).toString() != text) continue;
        const QJsonArray frame = widget.value(QStringLiteral("geometry")).toArray();
        return QPoint(frame[0].toInt() + frame[2].toInt() / 2, frame[1].toInt() + frame[3].toInt() / 2);
    }
    return std::nullopt;
}

} // namespace

TEST(SharingWindows, HelpReportABugOpensTheReportForm)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    const auto library = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library.has_value());

    // Open the first menu of the menu bar, walk right to Help (Vesk, File, Edit, Capture, Recording, Help)
    // and take its one item.
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *library});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), *library, QStringLiteral("18"),
                                      QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("--delay"),
                                      QStringLiteral("150"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"),
                                      QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")});
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Vesk · Report a bug$")).has_value());

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    EXPECT_EQ(vesk.exitCode(), 0);
}

// A user who never connected, on a desktop whose session bus has no keyring: the window invites them to
// connect and calls nothing an error.
TEST(SharingWindows, TheCloudWindowFromTheLibraryInvitesAUserWhoNeverConnected)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    // Never the user's own keyring: a bus of the test's own, with nothing on it.
    const vesk::test::PrivateSecretService bus(false);
    QProcessEnvironment environment = x.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk, {}, environment));
    const auto library = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library.has_value());
    const std::optional<QPoint> row = libraryWidgetCentre(QStringLiteral("Vesk Cloud"));
    ASSERT_TRUE(row) << "the widget dump has no Vesk Cloud row";
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *library});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), *library, QString::number(row->x()),
                                      QString::number(row->y()), QStringLiteral("click"), QStringLiteral("1")});
    const auto cloud = x.waitForWindow(QStringLiteral("^Vesk · Cloud$"));
    ASSERT_TRUE(cloud.has_value()) << "the Cloud window did not open";

    // Read the window as a person would: its picture, enlarged and in black on white so that the recogniser
    // takes the pale captions too.
    const vesk::test::X11ScreenServices screen(x.display());
    QString seen;
    for (int attempt = 0; attempt < 20 && !seen.contains(QStringLiteral("Connect your Vesk Cloud account")); ++attempt) {
        QThread::msleep(250);
        const QImage window = vesk::Platform::screenGrabber().grabWindow(cloud->toUInt());
        QImage text = window.scaled(window.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < text.height(); ++y) {
            uchar* line = text.scanLine(y);
            for (int i = 0; i < text.width(); ++i) line[i] = line[i] < 200 ? 0 : 255;
        }
        seen = vesk::Platform::recognizer()->recognize(text).lines.join(QLatin1Char(' '));
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("Share with a link"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Connect your Vesk Cloud account to share captures"))) << seen.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("keyring"), Qt::CaseInsensitive)) << seen.toStdString();

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    EXPECT_EQ(vesk.exitCode(), 0);
}
