// The real vesk under a private Xvfb: the bug-report window from the Help menu, sending through the proxy the
// environment names, and the Cloud window from the library's sidebar.
#include "platform/Platform.h"
#include "platform/recognition/Recognizer.h"
#include "platform/screen/ScreenGrabber.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/ConnectProxy.h"
#include "support/Eventually.h"
#include "support/PrivateSecretService.h"
#include "support/SocksProxy.h"
#include "support/X11ScreenServices.h"
#include "support/XvfbSession.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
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

// The bug-report window of a running Vesk, opened from the library's Help menu.
std::optional<QString> openReportForm(const XvfbSession& x)
{
    const auto library = x.waitForWindow(QStringLiteral("^Vesk$"));
    if (!library) return std::nullopt;
    // Open the first menu of the menu bar, walk right to Help (Vesk, File, Edit, Capture, Recording, Help)
    // and take its one item.
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *library});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), *library, QStringLiteral("18"),
                                      QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("--delay"),
                                      QStringLiteral("150"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"),
                                      QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")});
    return x.waitForWindow(QStringLiteral("^Vesk · Report a bug$"));
}

// The window's text as a person reads it: its picture, enlarged and in black on white so that the recogniser
// takes the pale captions too; read again for a while until it holds `awaited`.
QString readWindow(const QString& window, const QString& awaited)
{
    QString seen;
    for (int attempt = 0; attempt < 20 && !seen.contains(awaited); ++attempt) {
        // The test's own proxies and services answer from this thread: they go on while the window is read.
        QElapsedTimer pause;
        pause.start();
        vesk::test::eventually([&] { return pause.elapsed() >= 250; });
        const QImage picture = vesk::Platform::screenGrabber().grabWindow(window.toUInt());
        QImage text = picture.scaled(picture.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < text.height(); ++y) {
            uchar* line = text.scanLine(y);
            for (int i = 0; i < text.width(); ++i) line[i] = line[i] < 200 ? 0 : 255;
        }
        seen = vesk::Platform::recognizer()->recognize(text).lines.join(QLatin1Char(' '));
    }
    return seen;
}

// Starts Vesk with this one proxy variable set and sends a report from its window; the window, or none when it
// did not open.
std::optional<QString> sendReport(const XvfbSession& x, QProcess& vesk, const char* variable, const QString& setting)
{
    QProcessEnvironment environment = x.environment();
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        environment.remove(QLatin1String(name));
    }
    environment.insert(QLatin1String(variable), setting);
    if (!x.startVesk(vesk, {}, environment)) return std::nullopt;
    const std::optional<QString> form = openReportForm(x);
    if (!form) return std::nullopt;
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *form});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("The editor froze")});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+Return")});
    return form;
}

} // namespace

TEST(SharingWindows, HelpReportABugOpensTheReportForm)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    EXPECT_TRUE(openReportForm(x).has_value());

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

    const vesk::test::X11ScreenServices screen(x.display());
    const QString seen = readWindow(*cloud, QStringLiteral("Connect your Vesk Cloud account"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Share with a link"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Connect your Vesk Cloud account to share captures"))) << seen.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("keyring"), Qt::CaseInsensitive)) << seen.toStdString();

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    EXPECT_EQ(vesk.exitCode(), 0);
}

// The real window sends through the proxy the environment names, whatever its form: an HTTP proxy named without a
// scheme and a SOCKS one resolving names, each refusing. The refusal is the sentence the window shows.
TEST(SharingWindows, AReportGoesThroughTheProxyTheEnvironmentNames)
{
    vesk::test::ConnectProxy http;
    http.answerWith("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    vesk::test::SocksProxy socks;
    socks.refuseEverything();
    const struct {
        const char* variable;
        QString setting;
        std::function<QByteArray()> seen;
        QByteArray expected;
    } cases[] = {
        {"HTTPS_PROXY", http.name(), [&] { return http.heads().value(0).left(http.heads().value(0).indexOf('\r')); },
         "CONNECT cloud.vesk.app:443 HTTP/1.1"},
        {"ALL_PROXY", QString::fromLatin1(socks.url("socks5h")), [&] { return socks.requests().value(0); }, "socks5 cloud.vesk.app:443"},
    };
    for (const auto& c : cases) {
        XvfbSession x;
        ASSERT_TRUE(x.isRunning());
        QProcess vesk;
        const std::optional<QString> form = sendReport(x, vesk, c.variable, c.setting);
        ASSERT_TRUE(form.has_value()) << c.variable;
        EXPECT_TRUE(vesk::test::eventually([&] { return !c.seen().isEmpty(); })) << c.variable << ": the proxy saw nothing";
        EXPECT_EQ(c.seen(), c.expected) << c.variable;
        const vesk::test::X11ScreenServices screen(x.display());
        const QString seen = readWindow(*form, QStringLiteral("refused the connection"));
        EXPECT_TRUE(seen.contains(QStringLiteral("refused the connection to cloud.vesk.app"))) << c.variable << ": " << seen.toStdString();

        vesk.terminate();
        ASSERT_TRUE(vesk::test::ended(vesk));
        EXPECT_EQ(vesk.exitCode(), 0);
    }
}

// A quit while a report waits on a proxy that never answers ends at once and cleanly: the connection still
// opening is stopped, not waited for.
TEST(SharingWindows, AQuitWhileAReportWaitsOnASilentProxyEndsCleanly)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    ASSERT_TRUE(sendReport(x, vesk, "https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())).has_value());
    ASSERT_TRUE(vesk::test::eventually([&] { return silent.hasPendingConnections(); }));

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
}
