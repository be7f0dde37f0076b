#include "app/SingleInstance.h"

#include "platform/PeerUid.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace vesk {

namespace {

constexpr qint64 maximumRequest = 64 * 1024;
constexpr int timeoutMs = 2000;
const QByteArray reopenLine = QByteArrayLiteral("reopen");
const QByteArray openLine = QByteArrayLiteral("open");

bool sameUser(const QLocalSocket& socket)
{
    return peerUid(socket.socketDescriptor()) == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , socketPath_(std::move(socketPath))
{
}

QString SingleInstance::defaultSocketPath()
{
    auto folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("vesk-%1.socket").arg(::getuid()));
}

QByteArray SingleInstance::requestFor(const QStringList& arguments, const QString& workingDirectory)
{
    QByteArray request = openLine;
    bool any = false;
    for (const auto& argument : arguments) {
        if (argument.startsWith(QLatin1String("--")) || argument.isEmpty()) continue;
        const QUrl url = argument.contains(QLatin1String("://"))
            ? QUrl(argument)
            : QUrl::fromLocalFile(QDir(workingDirectory).absoluteFilePath(argument));
        request += '\n' + url.toEncoded();
        any = true;
    }
    return any ? request : reopenLine;
}

QList<QUrl> SingleInstance::urlsIn(const QByteArray& request)
{
    QList<QUrl> urls;
    const auto lines = request.split('\n');
    if (lines.first() != openLine) return urls;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const auto url = QUrl::fromEncoded(lines.at(index), QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty()) urls.append(url);
    }
    return urls;
}

bool SingleInstance::forward(const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // A socket left in a shared folder by someone else gets nothing.
    if (!sameUser(socket)) return false;
    socket.write(request);
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(timeoutMs);
}

bool SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the socket, so a file left there belongs to a Vesk that is gone.
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_)) return false;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (auto* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        const auto read = [socket, buffer] {
            if (!socket->isOpen()) return;
            *buffer += socket->readAll();
            if (buffer->size() > maximumRequest) {
                buffer->clear();
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, this, [this, read, buffer] {
            read();
            if (!buffer->isEmpty()) deliver(*buffer);
        });
    }
}

void SingleInstance::deliver(const QByteArray& request)
{
    if (request == reopenLine) Q_EMIT reopenRequested();
    else if (request.startsWith(openLine + '\n')) Q_EMIT openRequested(urlsIn(request));
}

} // namespace vesk
