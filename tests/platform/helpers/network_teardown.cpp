// Starts a request to a server that never answers its TLS greeting, drops it while its connection is still
// opening and tears the application down; then a second application sends a request to a closed port. Prints the
// threads left, of which none but the main one may still run while the process exits and destroys what the
// connection threads use, and the sentence the second request ended with: connections open again for it.
#include "platform/network/NetworkSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    {
        QCoreApplication app(argc, argv);
        QTcpServer silent; // the kernel accepts the connection; nothing ever answers it
        if (!silent.listen(QHostAddress::LocalHost, 0)) return 2;
        vesk::NetworkSession session({});
        vesk::NetworkSession::Reply reply = session.send(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()))), "GET");
        // Long enough for the connection to be opening on its thread.
        QTimer::singleShot(200, &app, [&] {
            reply.reset();
            app.quit();
        });
        app.exec();
    }
    QString second;
    {
        QCoreApplication app(argc, argv);
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost, 0)) return 2;
        const quint16 port = closed.serverPort();
        closed.close();
        vesk::NetworkSession session({});
        vesk::NetworkSession::Reply reply = session.send(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port))), "GET");
        QObject::connect(reply.get(), &QNetworkReply::finished, &app, &QCoreApplication::quit);
        app.exec();
        second = reply->errorString();
    }
    QStringList left;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (name.open(QIODevice::ReadOnly)) left.append(QString::fromUtf8(name.readAll().trimmed()));
    }
    std::printf("threads %lld: %s\nagain: %s\n", static_cast<long long>(left.size()), left.join(QStringLiteral(", ")).toUtf8().constData(),
                second.toUtf8().constData());
    return left.size() == 1 ? 0 : 1;
}
