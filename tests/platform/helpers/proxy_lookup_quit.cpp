// Sends a request whose proxy only the desktop's settings can name and quits, on a line from its input, while that
// lookup is still going on (the test's settings make it fetch a script from a server that never answers). The
// process must end at once: nothing waits for the lookup, which cannot be stopped.
#include "platform/network/NetworkSession.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    vesk::NetworkSession session({});
    vesk::NetworkSession::Reply reply = session.send(QNetworkRequest(QUrl(QStringLiteral("https://cloud.vesk.test/"))), "GET");
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        reply.reset();
        app.quit();
    });
    return app.exec();
}
