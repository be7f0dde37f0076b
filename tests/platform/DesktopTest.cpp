// Revealing a file through the file manager's D-Bus interface, on a private bus with a stand-in file manager.
#include "platform/SystemDesktop.h"
#include "support/Eventually.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;

// The file manager's ShowItems method, recording what it was asked to show.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    QString startupId;

public Q_SLOTS:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown += uris;
        startupId = startup;
    }
};

// A session bus of the test's own, so neither the machine's bus nor its file manager is touched.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("vesk-app")));
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("vesk-file-manager")));
        ASSERT_TRUE(bus->isConnected());
        ASSERT_TRUE(serviceBus->isConnected());
    }

    void TearDown() override
    {
        bus.reset();
        serviceBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("vesk-app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("vesk-file-manager"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    QProcess daemon;
    std::unique_ptr<QDBusConnection> bus;
    std::unique_ptr<QDBusConnection> serviceBus;
    QList<QUrl> opened;
};

TEST_F(PrivateBus, RevealAsksTheFileManagerToShowTheFile)
{
    StandInFileManager manager;
    ASSERT_TRUE(serviceBus->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                           QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.FileManager1")));

    SystemDesktop desktop(*bus, [this](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const QString path = QStringLiteral("/tmp/Vesk Library/2 A&B #1.png");
    desktop.reveal(path);
    ASSERT_TRUE(test::eventually([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QStringLiteral("file:///tmp/Vesk%20Library/2%20A&B%20%231.png")});
    EXPECT_EQ(QUrl(manager.shown.first()).toLocalFile(), path) << "the name survives as one file URL";
    EXPECT_TRUE(manager.startupId.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << "no folder opens when the file manager answered";
}

TEST_F(PrivateBus, WithoutAFileManagerRevealOpensTheFolder)
{
    SystemDesktop desktop(*bus, [this](const QUrl& url) {
        opened.append(url);
        return true;
    });
    desktop.reveal(QStringLiteral("/tmp/Vesk Library/shot.png"));
    ASSERT_TRUE(test::eventually([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/Vesk Library"))});

    desktop.openFolder(QStringLiteral("/tmp/Vesk Library"));
    desktop.openUrl(QUrl(QStringLiteral("https://example.com/s/ABC")));
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(2), QUrl(QStringLiteral("https://example.com/s/ABC")));
}

TEST(SystemDesktopTest, WithoutASessionBusRevealOpensTheFolder)
{
    QList<QUrl> opened;
    SystemDesktop desktop(QDBusConnection(QStringLiteral("never-connected")), [&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    desktop.reveal(QStringLiteral("/tmp/a/b.png"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a"))});
}

#include "DesktopTest.moc"
