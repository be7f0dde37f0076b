// Cost of one HTTPS request through NetworkSession to a server on 127.0.0.1: directly, through an HTTP proxy's
// tunnel and through a SOCKS 5 proxy resolving names, and the longest the main thread went without turning its
// event loop meanwhile (the proxy is looked up and the connection made on other threads).
//   bench_network_request [rounds]
// Figures: median and slowest wall time per request, and the longest main-thread stall over all requests (the
// local server answers on the main thread too). One request first, untimed, reads the system's authorities.
#include "platform/network/NetworkSession.h"
#include "support/ConnectProxy.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedTlsServer.h"
#include "support/SocksProxy.h"
#include "support/TestCertificate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vesk;
using namespace vesk::test;

namespace {

void measure(const char* row, const QUrl& url, const ScopedEnvironment::Values& setting, int rounds)
{
    const ScopedEnvironment environment(setting);
    NetworkSessionConfiguration configuration;
    configuration.caCertificates = {TestCertificate::shared().certificate};
    NetworkSession session(configuration);
    std::vector<double> times;
    qint64 longestStall = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer wall;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, sinceTick.restart());
        });
        wall.start();
        sinceTick.start();
        tick.start();
        const NetworkSession::Reply reply = session.send(QNetworkRequest(url), "GET");
        while (!reply->isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longestStall = std::max(longestStall, sinceTick.elapsed());
        times.push_back(double(wall.nsecsElapsed()) / 1e6);
        if (reply->error() != QNetworkReply::NoError) {
            std::printf("%s: failed: %s\n", row, qPrintable(reply->errorString()));
            return;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%-22s median %7.2f ms  slowest %7.2f ms  longest main-thread stall %3lld ms\n", row, times[times.size() / 2], times.back(),
                static_cast<long long>(longestStall));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    ScriptedTlsServer server;
    server.script({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, ScriptedTlsServer::Ending::hold);
    ConnectProxy http;
    SocksProxy socks;
    ScopedEnvironment::Values direct = http.systemSetting();
    for (auto& [name, value] : direct) value = std::nullopt;
    ScopedEnvironment::Values viaSocks = direct;
    viaSocks.append({"https_proxy", socks.url("socks5h")});
    const QUrl proxied(QStringLiteral("https://%1:%2/").arg(QLatin1String(TestCertificate::proxiedHost)).arg(server.port()));
    measure("first request", server.origin(), direct, 1);
    measure("direct", server.origin(), direct, rounds);
    measure("HTTP proxy tunnel", proxied, http.systemSetting(), rounds);
    measure("SOCKS 5 proxy", proxied, viaSocks, rounds);
    return 0;
}
