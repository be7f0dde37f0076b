// Starts a request to a server that never answers its TLS greeting, drops it while its connection is still
// opening, tears the application down, and prints the threads left: none but the main one may still run while
// the process exits and destroys what the connection threads use.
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
    QStringList left;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (name.open(QIODevice::ReadOnly)) left.append(QString::fromUtf8(name.readAll().trimmed()));
    }
    std::printf("threads %lld: %s\n", static_cast<long long>(left.size()), left.join(QStringLiteral(", ")).toUtf8().constData());
    return left.size() == 1 ? 0 : 1;
}
