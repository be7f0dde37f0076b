// The desktop over D-Bus, on a private bus: revealing a file through a stand-in file manager, and the
// appearance settings read from a stand-in desktop portal.
#include "platform/PortalDesktopAppearance.h"
#include "platform/SystemDesktop.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <map>

#include <gtest/gtest.h>

using namespace vesk;

// The file manager's ShowItems method, recording what it was asked to show.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Gathers the URIs of successive calls, while startupId keeps the last call's; the reveal test
    // takes a non-empty list as the sign that a call has arrived.
    QStringList shown;
    QString startupId;

public Q_SLOTS:
    // Q_SCRIPTABLE is what puts the slot on the bus: the object is registered with
    // ExportScriptableSlots, which leaves plain slots out.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown += uris;
        startupId = startup;
    }
};

// The portal's Settings interface, answering from a fixed table and "not found" for anything else. It runs
// on a thread of its own: the appearance reads the settings with blocking calls.
class StandInPortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    using Settings = std::map<std::pair<QString, QString>, QVariant>;
    explicit StandInPortalSettings(Settings settings)
        : settings_(std::move(settings))
    {
    }

public Q_SLOTS:
    // Read wraps the value in one variant more than ReadOne does.
    Q_SCRIPTABLE QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        // For a stored 1u, ReadOne gives a variant holding 1u and Read a variant holding that
        // variant, so a reader of this method has one more layer to unwrap.
        return QDBusVariant(QVariant::fromValue(ReadOne(nameSpace, key)));
    }
    Q_SCRIPTABLE QDBusVariant ReadOne(const QString& nameSpace, const QString& key)
    {
        const auto found = settings_.find({nameSpace, key});
        if (found != settings_.end()) return QDBusVariant(found->second);
        // After an error reply Qt ignores the slot's return value, so the empty variant below does
        // not reach the caller, whether the call came in through ReadOne or Read.
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return {};
    }

private:
    // Read on the portal's thread without a lock, which holds because nothing changes the table
    // after construction.
    const Settings settings_;
};

// A session bus of the test's own, so neither the machine's bus nor its file manager is touched.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With --nofork the bus stays the child process that TearDown kills; --print-address=1
        // writes its address to standard output, where the lines below read it.
        vesk::test::startWithTest(daemon, QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted(60000));
        // A started process need not have printed anything yet, so its output is waited for
        // separately.
        ASSERT_TRUE(daemon.waitForReadyRead(60000));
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
        // Dropping the handles does not close the connections, which Qt keeps under their names.
        // Without disconnectFromBus, the next SetUp would get the old connections back from
        // connectToBus instead of new ones to the new daemon's address.
        bus.reset();
        serviceBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("vesk-app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("vesk-file-manager"));
        daemon.kill();
        // A test may call SetUp again on the same QProcess, which runs one process at a time, so
        // the old daemon has to be gone first.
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
    // The object is registered before the service name, so whoever finds the name on the bus also
    // finds the object behind it.
    ASSERT_TRUE(serviceBus->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                           QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.FileManager1")));

    SystemDesktop desktop(*bus, [this](const QUrl& url) {
        opened.append(url);
        return true;
    });
    // The space must become %20 and the # %23: a bare # would start a fragment and cut the path
    // off after "2 A&B ". The & may stand in a path as it is.
    const QString path = QStringLiteral("/tmp/Vesk Library/2 A&B #1.png");
    desktop.reveal(path);
    ASSERT_TRUE(test::eventually([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QStringLiteral("file:///tmp/Vesk%20Library/2%20A&B%20%231.png")});
    EXPECT_EQ(QUrl(manager.shown.first()).toLocalFile(), path) << "the name survives as one file URL";
    EXPECT_TRUE(manager.startupId.isEmpty());
    // Gives a fallback that is still queued the chance to run before the list is checked for being
    // empty.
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
    // One URL from reveal and one from each call above. There is no waiting here, so openFolder
    // and openUrl must call the opener before they return.
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(2), QUrl(QStringLiteral("https://example.com/s/ABC")));
}

TEST(SystemDesktopTest, WithoutASessionBusRevealOpensTheFolder)
{
    QList<QUrl> opened;
    // A QDBusConnection made from a name nobody connected is a disconnected one. The folder is
    // expected as soon as reveal returns, without an event loop.
    SystemDesktop desktop(QDBusConnection(QStringLiteral("never-connected")), [&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    desktop.reveal(QStringLiteral("/tmp/a/b.png"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a"))});
}

namespace {

const QString appearanceSettings = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");

} // namespace

// The stand-in portal on its own thread, for the length of one test.
class PortalBus : public PrivateBus {
protected:
    void TearDown() override
    {
        // The thread has to end before the portal is destroyed, or a slot could still be running
        // on the object being deleted. The bus closes last, in the base class.
        thread.quit();
        thread.wait();
        portal.reset();
        PrivateBus::TearDown();
    }

    void publish(StandInPortalSettings::Settings settings)
    {
        portal = std::make_unique<StandInPortalSettings>(std::move(settings));
        // Qt delivers D-Bus calls in the thread the object lives in, so the move comes before the
        // registration that lets calls in.
        portal->moveToThread(&thread);
        thread.start();
        ASSERT_TRUE(serviceBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                                               QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // Sends the signal alone and leaves the portal's table as it was, so an appearance that
    // answered a change by reading the setting again would get the old value.
    void change(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The value travels as a D-Bus variant; without the QDBusVariant it would go out as a bare
        // number or boolean and change the signal's signature.
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        ASSERT_TRUE(serviceBus->send(signal));
    }

    QThread thread;
    std::unique_ptr<StandInPortalSettings> portal;
};

TEST_F(PortalBus, ReduceMotionFollowsTheFreedesktopSettingElseGnomesAnimationsElseStaysOff)
{
    struct Case {
        const char* name;
        // An empty optional leaves the setting out of the table, so the portal answers with an
        // error; 0u is a published "no preference". Both fall through to the animations setting.
        std::optional<uint> reducedMotion;
        std::optional<bool> animations;
        bool reduce;
    };
    const Case cases[] = {
        {"nothing published", std::nullopt, std::nullopt, false},
        {"reduce", 1u, std::nullopt, true},
        {"reduce wins over animations on", 1u, true, true},
        {"no preference leaves it to animations off", 0u, false, true},
        {"no preference with animations on", 0u, true, false},
        {"only animations off", std::nullopt, false, true},
        {"only animations on", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        // The colour scheme is in every case's table, so prefersDark shows that the portal was
        // reached even where reduced motion is expected to be off.
        StandInPortalSettings::Settings settings{{{appearanceSettings, QStringLiteral("color-scheme")}, QVariant(1u)}};
        if (c.reducedMotion) settings[{appearanceSettings, QStringLiteral("reduced-motion")}] = QVariant(*c.reducedMotion);
        if (c.animations) settings[{gnomeInterface, QStringLiteral("enable-animations")}] = QVariant(*c.animations);
        publish(settings);
        const PortalDesktopAppearance desktop(*bus);
        EXPECT_EQ(desktop.prefersReducedMotion(), c.reduce) << c.name;
        EXPECT_TRUE(desktop.prefersDark()) << c.name;
        // Each case gets a new bus and portal. After the last one the fixture's own TearDown runs
        // on a bus without a portal, where resetting the empty pointer does nothing.
        TearDown();
        SetUp();
    }
}

TEST_F(PortalBus, ReduceMotionChangesWithTheDesktopWhileVeskRuns)
{
    publish({{{gnomeInterface, QStringLiteral("enable-animations")}, QVariant(true)}});
    PortalDesktopAppearance desktop(*bus);
    EXPECT_FALSE(desktop.prefersReducedMotion());
    QSignalSpy changed(&desktop, &DesktopAppearance::changed);
    // The bus delivers the match rule asynchronously: repeat the change until it arrives.
    ASSERT_TRUE(test::eventually([&] {
        change(appearanceSettings, QStringLiteral("reduced-motion"), QVariant(1u));
        return desktop.prefersReducedMotion();
    }));
    // Several copies of the signal may have been sent by the loop above, yet changed may be
    // emitted once, for the step from off to on.
    EXPECT_EQ(changed.size(), 1) << "a repeated value is no change";

    // With 0 the answer falls back to enable-animations, published as true at the start, so
    // reduced motion goes off. One signal is enough from here on, as the loop has shown that
    // signals arrive.
    change(appearanceSettings, QStringLiteral("reduced-motion"), QVariant(0u));
    ASSERT_TRUE(test::eventually([&] { return !desktop.prefersReducedMotion(); })) << "no preference: animations are on";
    change(gnomeInterface, QStringLiteral("enable-animations"), QVariant(false));
    ASSERT_TRUE(test::eventually([&] { return desktop.prefersReducedMotion(); }));
    // On by reduced-motion 1, off by 0, on again by animations off: three changes.
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(PrivateBus, WithoutAPortalTheDesktopIsLightWithAnimations)
{
    // Nobody owns the portal's name on this bus, so the reads fail and the defaults have to stand.
    const PortalDesktopAppearance desktop(*bus);
    EXPECT_FALSE(desktop.prefersReducedMotion());
    EXPECT_FALSE(desktop.prefersDark());
}

#include "DesktopTest.moc"
