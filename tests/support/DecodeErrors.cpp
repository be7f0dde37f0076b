/*
 * Runs ffmpeg over a file, throws the decoded output away and returns what it printed as errors.
 * Both public functions share one runner and differ only in the timing options they add.
 */
#include "support/ChildProcess.h"
#include "support/DecodeErrors.h"

#include <QProcess>

namespace vesk::test {

namespace {

QString decodingErrors(const QString& path, const QStringList& timing)
{
    QProcess ffmpeg;
    vesk::test::startWithTest(ffmpeg, QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0")} + timing
                                            + QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // A hung ffmpeg is killed after two minutes and reported as an error text of its own.
    if (!ffmpeg.waitForFinished(120000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return QStringLiteral("ffmpeg did not finish");
    }
    const QString said = QString::fromUtf8(ffmpeg.readAllStandardError());
    // The suffix keeps a failure from looking like a sound file when ffmpeg printed nothing.
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) return said + QStringLiteral("(ffmpeg failed)");
    return said;
}

} // namespace

QString decodeErrors(const QString& path)
{
    // -1 makes the encoder take the input's time base.
    return decodingErrors(path, {QStringLiteral("-enc_time_base"), QStringLiteral("-1")});
}

QString decodeErrorsAtGuessedRate(const QString& path)
{
    return decodingErrors(path, {});
}

} // namespace vesk::test
