/*
 * Opens folders and addresses through one opener function, and shows a file in its folder by a
 * D-Bus call to the file manager. When the bus is not connected, or the call comes back as an
 * error, the file's folder is opened through that same opener instead.
 */
#include "platform/SystemDesktop.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace vesk {

SystemDesktop::SystemDesktop()
    : SystemDesktop(QDBusConnection::sessionBus(), [](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
}

SystemDesktop::SystemDesktop(QDBusConnection bus, Opener open)
    : bus_(std::move(bus))
    , open_(std::move(open))
{
}

void SystemDesktop::openFolder(const QString& path)
{
    open_(QUrl::fromLocalFile(path));
}

void SystemDesktop::reveal(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!bus_.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The interface takes URIs, so a space in the path goes out as %20.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager started on demand may take seconds to answer.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), QCoreApplication::instance());
    // Copied so that the reply handler does not touch this object, which may be gone when the
    // answer comes.
    const Opener open = open_;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, open, folder] {
        watcher->deleteLater();
        if (watcher->isError()) open(QUrl::fromLocalFile(folder));
    });
}

bool SystemDesktop::openUrl(const QUrl& url)
{
    return open_(url);
}

} // namespace vesk
