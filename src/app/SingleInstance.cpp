/*
 * Lets a second launch pass its files to the Vesk already running, over a local socket.
 * requestFor() turns the command line into a request: "reopen", or "open" followed by one file URL
 * per line. handOff() sends it through forward(), trying again while the library lock is held but
 * nobody answers. When that yields no instance, listen() opens the socket for later launches;
 * accept() then gathers each request up to its blank line, answers "ok" or "refused", and emits
 * the matching signal.
 */
#include "app/SingleInstance.h"

#include "library/LibraryLock.h"
#include "platform/PeerUid.h"
#include "platform/PlatformError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk {

namespace {

constexpr int connectTimeoutMs = 2000;
// The running Vesk answers from its event loop, which a long save may hold for a while.
constexpr int answerTimeoutMs = 15000;
const QByteArray reopenLine = QByteArrayLiteral("reopen");
const QByteArray openLine = QByteArrayLiteral("open");
const QByteArray endOfRequest = QByteArrayLiteral("\n\n");
const QByteArray accepted = QByteArrayLiteral("ok\n");
const QByteArray refusal = QByteArrayLiteral("refused\n");

// The one option the application reads itself; anything else that starts with a dash must name a file.
const QByteArray testCanvasOption = QByteArrayLiteral("--smoke-fixture");
// The scheme of a URL, as opposed to a relative path with a colon further on.
const QRegularExpression uriScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));

QByteArray fileUrl(const QByteArray& path)
{
    return "file://" + path.toPercentEncoding("/");
}

bool isLocalFileUrl(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("file")
           && (url.host().isEmpty() || url.host() == QLatin1String("localhost")) && !url.path().isEmpty();
}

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
    // The temporary folder may be shared between users, so the user id in the name keeps their
    // sockets apart.
    auto folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("vesk-%1.socket").arg(::getuid()));
}

SingleInstance::LaunchRequest SingleInstance::requestFor(const QList<QByteArray>& arguments, const QByteArray& workingDirectory)
{
    LaunchRequest launch{openLine, {}, false};
    bool any = false;
    bool options = true;
    for (const auto& argument : arguments) {
        if (argument.isEmpty()) continue;
        if (options && argument == "--") {
            options = false;
            continue;
        }
        // Tested before the file lookup, so a file with this very name can only be given after
        // "--".
        if (options && argument == testCanvasOption) {
            launch.testCanvas = true;
            continue;
        }
        // Made absolute here, because the running Vesk has a working directory of its own. The
        // test for a trailing slash turns "/" and "a.png" into "/a.png", not "//a.png".
        const QByteArray path = argument.startsWith('/') ? argument
            : workingDirectory + (workingDirectory.endsWith('/') ? "" : "/") + argument;
        QByteArray line;
        struct stat status {};
        // An existing file wins over every other reading, so "a:b" or "-x" opens when it is there.
        // lstat also counts a symbolic link whose target is missing. After "--" no lookup is made
        // and the argument is a path in any case.
        if (!options || ::lstat(path.constData(), &status) == 0) {
            line = fileUrl(path);
        } else if (argument.startsWith('-')) {
            launch.refusals.append(QStringLiteral("Vesk has no option \"%1\" and there is no file of that name.")
                                       .arg(QString::fromUtf8(argument)));
        } else if (!uriScheme.match(QString::fromUtf8(argument)).hasMatch()) {
            // A missing file is named, with the reason, by the Vesk that tries to open it.
            line = fileUrl(path);
        } else if (const QUrl url(QString::fromUtf8(argument), QUrl::StrictMode); isLocalFileUrl(url)) {
            line = url.toEncoded();
        } else {
            launch.refusals.append(QStringLiteral("Vesk opens only files on this computer, so it did not open \"%1\".")
                                       .arg(QString::fromUtf8(argument)));
        }
        if (line.isEmpty()) continue;
        launch.request += '\n' + line;
        any = true;
    }
    if (!any) launch.request = reopenLine;
    return launch;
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

SingleInstance::Handoff SingleInstance::forward(const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(connectTimeoutMs)) return Handoff::noInstance;
    // A socket left in a shared folder by someone else gets nothing.
    if (!sameUser(socket)) return Handoff::noInstance;
    socket.write(request + endOfRequest);
    const QDeadlineTimer deadline(answerTimeoutMs);
    QByteArray answer;
    // The request is written out first and the answer awaited after that, both under one deadline.
    // A closed connection ends the loop only once its remaining bytes are read, since the other
    // side disconnects right after answering.
    while (!answer.endsWith('\n') && !deadline.hasExpired()) {
        if (socket.bytesToWrite() > 0) {
            socket.waitForBytesWritten(int(deadline.remainingTime()));
        } else if (!socket.waitForReadyRead(int(deadline.remainingTime()))) {
            break;
        }
        answer += socket.readAll();
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) break;
    }
    answer += socket.readAll();
    if (answer == accepted) return Handoff::delivered;
    if (answer == refusal) return Handoff::refused;
    // Without a full answer the connection tells the rest: still open means the running Vesk took
    // too long, closed means it went away meanwhile.
    return socket.state() == QLocalSocket::ConnectedState ? Handoff::unanswered : Handoff::ended;
}

SingleInstance::Handoff SingleInstance::handOff(const QByteArray& request, LibraryLock& lock)
{
    QDeadlineTimer deadline(patience);
    for (;;) {
        const Handoff handoff = forward(request);
        if (handoff != Handoff::noInstance && handoff != Handoff::ended) return handoff;
        // Nobody answered, so the lock decides: if it is free, or the retry succeeds, this launch
        // can go on as the instance. If it is still held, its owner may be starting or quitting,
        // and the loop tries again.
        if (lock.state() != LibraryLock::State::inUse || lock.retry()) return Handoff::noInstance;
        // A Vesk that broke off may still be shutting down, so at least patienceAfterEnd remains
        // from here. A longer remaining time is not cut.
        if (handoff == Handoff::ended && deadline.remainingTimeAsDuration() < patienceAfterEnd) {
            deadline.setRemainingTime(patienceAfterEnd);
        }
        // The lock is still in use here, so noInstance alone does not tell the caller that the
        // library is free.
        if (deadline.hasExpired()) return Handoff::noInstance;
        QThread::msleep(50);
    }
}

bool SingleInstance::listen()
{
    // Call only after handOff() found no instance: removing the socket file below would also cut a
    // running Vesk off from later launches.
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the socket, so a file left there belongs to a Vesk that is gone.
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_)) {
        listenFailure_ = QStringLiteral("Vesk could not open its instance socket %1 (%2), so launching Vesk again does "
                                        "not bring this Vesk forward: the new one finds this library in use, says so and stops.")
                             .arg(socketPath_, listenReason());
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

QString SingleInstance::listenReason() const
{
    if (!QFileInfo(QFileInfo(socketPath_).absolutePath()).isDir()) return QStringLiteral("its folder does not exist");
    // The limit counts encoded bytes and includes the closing null, hence ">=": with the 108 bytes
    // of Linux, 107 is the longest path that fits.
    if (QFile::encodeName(socketPath_).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        return QStringLiteral("its path is too long for a socket");
    }
    switch (server_->serverError()) {
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("permission denied");
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("the name is taken");
    case QAbstractSocket::HostNotFoundError:
        // Qt words a read-only folder like a name that is in the way.
        if (::access(QFile::encodeName(QFileInfo(socketPath_).absolutePath()).constData(), W_OK) != 0) {
            return errno == EROFS ? QStringLiteral("its folder is on a read-only file system") : PlatformError::reason(errno);
        }
        return QStringLiteral("its path cannot hold a socket");
    default:
        break;
    }
    // Qt words any other failure as "QLocalServer::listen: Unknown error <errno>".
    const QString text = server_->errorString();
    bool isNumber = false;
    // Takes what follows the last space: "Unknown error 28" gives 28, which is worded as a system
    // error. Text that does not end in a positive number gets the general sentence.
    const int code = text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1).toInt(&isNumber);
    return isNumber && code > 0 ? PlatformError::reason(code) : QStringLiteral("the system refused it");
}

void SingleInstance::accept()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (auto* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            continue;
        }
        // A request can arrive in pieces; the buffer is shared with the handler and lives as long
        // as that connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            if (buffer->endsWith(endOfRequest)) return; // answered already
            *buffer += socket->readAll();
            const bool whole = buffer->endsWith(endOfRequest);
            if (!whole && buffer->size() <= maximumRequest) return;
            // A request that grew too long without its end mark is kept uncut and then refused,
            // since whole is false.
            const QByteArray request = buffer->chopped(whole ? endOfRequest.size() : 0);
            // Each file adds one newline, so "open" with two files has two, and the count of
            // newlines is the count of files.
            const bool valid = whole && request.size() <= maximumRequest && request.count('\n') <= maximumFiles
                               && (request == reopenLine || request.startsWith(openLine + '\n'));
            *buffer = endOfRequest;
            // Answered before the files are opened, which may take a while.
            socket->write(valid ? accepted : refusal);
            socket->flush();
            // Closes only after the pending answer has been written, so the other side can still
            // read it.
            socket->disconnectFromServer();
            if (valid) deliver(request);
        });
    }
}

void SingleInstance::deliver(const QByteArray& request)
{
    if (request == reopenLine) Q_EMIT reopenRequested();
    else Q_EMIT openRequested(urlsIn(request));
}

} // namespace vesk
