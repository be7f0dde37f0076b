// The fake service as a program: driven by a scenario file, it logs every request it reads.
#include "CloudFixture.h"

#include "support/BuiltProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace vesk::test {
namespace {

// Runs the program as a separate process and talks to it through its arguments, its output and its
// log. The program prints its origin once it is ready, and ends when its input is closed.
TEST(FakeCloudProgramTest, AnswersFromItsScenarioAndLogsEachRequest)
{
    QTemporaryDir folder;
    const QString scenario = folder.filePath(QStringLiteral("scenario.json"));
    const QString log = folder.filePath(QStringLiteral("requests.jsonl"));
    {
        QFile file(scenario);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"routes":[{"method":"GET","path":"/v1/account","json":{"usedBytes":10,"quotaBytes":100,"month":"2026-12",
            "limits":{"storageBytes":100,"fileBytes":50,"monthlyUploads":1,"monthlyUploadBytes":2,"monthlyRequests":3,
            "monthlyDownloadBytes":4}}}]})");
    }
    // The program serves with this certificate and the client below trusts it, which is what lets
    // the HTTPS connection succeed.
    const TestCertificate& certificate = TestCertificate::shared();
    QProcess program;
    startBuiltProgram(program, QStringLiteral("fake_cloud"),
                      {QStringLiteral("--scenario"), scenario, QStringLiteral("--cert"), certificate.certificatePath, QStringLiteral("--key"),
                       certificate.keyPath, QStringLiteral("--log"), log});
    ASSERT_TRUE(program.waitForStarted());
    // Output may arrive in pieces, so it is gathered until a full line is there. A wait of 20
    // seconds without output ends the loop, and the next check then fails.
    QByteArray line;
    while (!line.contains('\n') && program.waitForReadyRead(20000)) line += program.readAllStandardOutput();
    ASSERT_TRUE(line.startsWith("origin https://127.0.0.1:")) << line.toStdString();

    NetworkSessionConfiguration trusting;
    trusting.caCertificates = {certificate.certificate};
    // Skips the 7 characters of "origin " and trims the line break, leaving the bare URL.
    CloudAPI api(QUrl(QString::fromUtf8(line.mid(7).trimmed())), trusting);
    const CloudAccount account = awaitTask(api.account(QStringLiteral("k")));
    EXPECT_EQ(account.usedBytes, 10);
    EXPECT_EQ(account.limits.fileBytes, 50);

    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    QFile requests(log);
    ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
    // Each request is one JSON object on a line of its own. Being at the end after one line shows
    // that exactly one request was made.
    const auto logged = nlohmann::json::parse(requests.readLine().toStdString());
    EXPECT_EQ(logged["method"], "GET");
    EXPECT_EQ(logged["path"], "/v1/account");
    EXPECT_EQ(logged["headers"]["authorization"], "Bearer k");
    EXPECT_TRUE(requests.atEnd());
}

} // namespace
} // namespace vesk::test
