// The fake sharing service as a program, for checks from outside a test process:
//   fake_cloud --scenario routes.json [--cert cert.pem --key key.pem] [--log requests.jsonl]
// Without a certificate it speaks plain HTTP. It prints "origin <URL>" once it listens, appends each request
// it reads to the log as one JSON line, and ends when its standard input closes.
#include "support/FakeCloudService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <exception>

// Parsing comes before the try block because process() ends the program itself on an unknown
// option. What throws later, such as a routes file that cannot be opened, becomes one line on
// standard error and exit code 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption scenario(QStringLiteral("scenario"), QStringLiteral("Routes as JSON."), QStringLiteral("file"));
    const QCommandLineOption certificate(QStringLiteral("cert"), QStringLiteral("Certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Private key (PEM)."), QStringLiteral("file"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Request log, one JSON line each."), QStringLiteral("file"));
    parser.addOptions({scenario, certificate, key, log});
    parser.process(app);

    try {
        std::optional<vesk::test::TestCertificate> tls;
        // tls stays empty without --cert, so --key alone changes nothing.
        if (parser.isSet(certificate)) tls = vesk::test::TestCertificate::load(parser.value(certificate), parser.value(key));
        vesk::test::FakeCloudService service(tls);
        QFile routes(parser.value(scenario));
        if (!routes.open(QIODevice::ReadOnly)) throw std::runtime_error("The scenario file could not be read.");
        service.loadScenario(routes.readAll());

        QFile requests(parser.value(log));
        if (parser.isSet(log) && !requests.open(QIODevice::WriteOnly | QIODevice::Append)) {
            throw std::runtime_error("The request log could not be opened.");
        }
        // The handler borrows the log file by reference. That holds because both live in this
        // block, which is not left until exec() returns.
        QObject::connect(&service, &vesk::test::FakeCloudService::requestReceived, &app,
                         [&requests](const vesk::test::FakeCloudService::Request& request) {
                             // Without --log the file was never opened, and requests are served
                             // but not recorded.
                             if (!requests.isOpen()) return;
                             nlohmann::json line{{"method", request.method.toStdString()},
                                                 {"path", request.path.toStdString()},
                                                 {"query", request.query.toStdString()},
                                                 {"bodySize", request.bodySize},
                                                 {"bodySha256", request.bodySha256.toStdString()}};
                             for (auto it = request.headers.begin(); it != request.headers.end(); ++it) {
                                 line["headers"][it.key().toStdString()] = it.value().toStdString();
                             }
                             // dump() without an indent writes no line breaks and escapes those
                             // inside strings, so one request stays on one line.
                             requests.write(QByteArray::fromStdString(line.dump()) + '\n');
                             // Flushed per request so that another process can read the log while
                             // this one still runs.
                             requests.flush();
                         });

        // The notifier fires only inside the event loop, so an input that is already closed still
        // ends the program once exec() starts.
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
            char buffer[256];
            // Reading also drains the input, since unread bytes would fire the notifier again at
            // once. Text sent here is dropped; 0 (end of input) or a negative result (an error)
            // quits.
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) QCoreApplication::quit();
        });
        std::printf("origin %s\n", service.origin().toString().toUtf8().constData());
        // Output to a pipe is buffered, so without the flush a caller waiting for the origin line
        // would not get it while the service runs.
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
