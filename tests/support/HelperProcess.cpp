/*
 * Starts a built helper program and exchanges lines with it over its standard streams. Output is
 * read only inside the waits: each takes lines off the pipe and adds them to one transcript until
 * its match turns up. Lines passed over on the way are gone for later prefix waits, but stay in
 * the transcript, which the whole-line wait searches.
 */
#include "support/HelperProcess.h"
#include "support/BuiltProgram.h"

#include <QElapsedTimer>

#include <cstdio>

namespace vesk::test {

HelperProcess::HelperProcess(const XvfbSession& x, const QString& helper, const QStringList& arguments)
    : HelperProcess(x.environment(), helper, arguments)
{
}

HelperProcess::HelperProcess(const QProcessEnvironment& environment, const QString& helper, const QStringList& arguments)
{
    process_.setProcessEnvironment(environment);
    process_.setReadChannel(QProcess::StandardOutput);
    vesk::test::startBuiltProgram(process_, helper, arguments);
}

// Closed input is the request to end, with five seconds to follow it. The wait after the kill lets
// the process be gone before its QProcess is destroyed.
HelperProcess::~HelperProcess()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

void HelperProcess::send(const QString& line)
{
    process_.write((line + QLatin1Char('\n')).toUtf8());
    process_.waitForBytesWritten(60000);
}

QString HelperProcess::waitForReady()
{
    QElapsedTimer clock;
    clock.start();
    bool told = false;
    // A helper that has already ended may have left lines unread, so the loop also goes on while
    // there are any.
    while (process_.state() != QProcess::NotRunning || process_.canReadLine()) {
        const QString line = waitFor(QStringLiteral("ready"), 1000);
        if (!line.isEmpty()) return line;
        if (!told && clock.elapsed() > 20000) {
            std::fprintf(stderr, "still waiting for %s to be ready\n", qPrintable(process_.program()));
            told = true;
        }
    }
    return {};
}

QString HelperProcess::waitFor(const QString& prefix, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            seen_ += line + QLatin1Char('\n');
            if (line.startsWith(prefix)) return line;
        }
        process_.waitForReadyRead(100);
    }
    return {};
}

bool HelperProcess::waitForLine(const QString& line, int ms, std::size_t from)
{
    const std::string wanted = (line + QLatin1Char('\n')).toStdString();
    QElapsedTimer clock;
    clock.start();
    // The inner wait matches a prefix only, so its line may not be the wanted one: waiting for
    // "key 1" it also stops at "key 12". The newline in the search text tells them apart, and the
    // loop goes on with the time left.
    while (seen().find(wanted, from) == std::string::npos) {
        const int left = ms - int(clock.elapsed());
        if (left <= 0 || waitFor(line, left).isEmpty()) return seen().find(wanted, from) != std::string::npos;
    }
    return true;
}

} // namespace vesk::test
