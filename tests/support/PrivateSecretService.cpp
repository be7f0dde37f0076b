/*
 * Builds a throw-away D-Bus session, and on request a gnome-keyring daemon on it, out of child
 * processes and one temporary folder. The constructor runs start(), which lays out the folder,
 * starts the bus, reads the address it prints and then starts the keyring with that address in its
 * environment. gdbus() runs its client in the same environment(), so the readiness poll in start()
 * takes the path a test's own calls take. The order is fixed: the keyring and gdbus() need
 * address_, which is known only after the bus has printed it.
 */
#include "support/PrivateSecretService.h"
#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <stdexcept>

namespace vesk::test {
namespace {

// Asks with terminate() first and kills after five seconds without an exit. A process that is not
// running is skipped, so callers need not know how far start() got.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

PrivateSecretService::PrivateSecretService(bool withKeyring)
{
    // The destructor does not run for an object whose constructor throws, so daemons already
    // started are stopped here before the exception goes on.
    try {
        start(withKeyring);
    } catch (...) {
        stop(keyring_);
        stop(bus_);
        throw;
    }
}

void PrivateSecretService::start(bool withKeyring)
{
    if (!folder_.isValid()) throw std::runtime_error("No folder for the private D-Bus session.");
    for (const char* name : {"home", "run", "data"}) {
        QDir(folder_.path()).mkpath(QString::fromLatin1(name));
        QFile::setPermissions(folder_.filePath(QString::fromLatin1(name)), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // No service directories: a name nobody owns stays unowned instead of starting the user's daemons.
    QFile configuration(folder_.filePath(QStringLiteral("bus.conf")));
    if (!configuration.open(QIODevice::WriteOnly)) throw std::runtime_error("The bus configuration could not be written.");
    configuration.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                            .arg(folder_.filePath(QStringLiteral("bus")))
                            .toUtf8());
    configuration.close();

    // With --nofork the daemon stays the very child that bus_ tracks, so stop() reaches it.
    // Descriptor 1 sends the address to standard output, where the loop below reads it.
    vesk::test::startWithTest(bus_, QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configuration.fileName(), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address=1")}, SIGTERM);
    QByteArray line;
    // The address may arrive in pieces, so reading goes on up to the newline. The same ten seconds
    // also cover the wait for the keyring further down.
    const QDeadlineTimer deadline(10000);
    while (!line.contains('\n') && !deadline.hasExpired() && bus_.waitForReadyRead(int(deadline.remainingTime()))) {
        line += bus_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(line).trimmed();
    if (address_.isEmpty()) throw std::runtime_error("The private D-Bus session did not start.");

    if (!withKeyring) return;
    keyring_.setProcessEnvironment(environment());
    vesk::test::startWithTest(keyring_, QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")}, SIGTERM);
    if (!keyring_.waitForStarted(60000)) throw std::runtime_error("gnome-keyring-daemon did not start.");
    keyring_.write("test-password"); // the login keyring is created with it and left unlocked
    keyring_.waitForBytesWritten(60000); // nothing runs the event loop here to write it later
    // The daemon reads the password up to the end of its input, so the channel has to be closed
    // after the write.
    keyring_.closeWriteChannel();
    const QStringList owned{QStringLiteral("call"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.DBus"),
                            QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                            QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("org.freedesktop.secrets")};
    // A started daemon has not necessarily claimed its name yet. gdbus prints "(true,)" once it
    // has; a failed call gives an empty string and counts as not yet.
    while (!gdbus(owned).contains(QStringLiteral("true"))) {
        if (deadline.hasExpired() || keyring_.state() == QProcess::NotRunning) {
            throw std::runtime_error("The private keyring did not come up: " + keyring_.readAllStandardError().toStdString());
        }
        QThread::msleep(50);
    }
}

PrivateSecretService::~PrivateSecretService()
{
    stop(keyring_);
    stop(bus_);
}

QProcessEnvironment PrivateSecretService::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("HOME"), folder_.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.filePath(QStringLiteral("data")));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

QString PrivateSecretService::gdbus(const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    QStringList full = arguments;
    // Index 1 is right behind the subcommand: "call --dest ..." becomes "call --session --dest
    // ...". The arguments must therefore begin with a subcommand.
    full.insert(1, QStringLiteral("--session"));
    vesk::test::startWithTest(process, QStringLiteral("gdbus"), full);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace vesk::test
