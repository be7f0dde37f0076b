#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace vesk::test {

// A throw-away self-signed certificate for 127.0.0.1 and `proxiedHost`, made with the openssl tool when a test
// asks for it; its key never leaves the temporary folder.
struct TestCertificate {
    // A name no resolver knows: it is reached only through a test's proxy, which takes it to 127.0.0.1.
    static constexpr const char* proxiedHost = "cloud.vesk.test";

    QSslCertificate certificate;
    QSslKey key;
    QString certificatePath;
    QString keyPath;

    // A new certificate and key in the folder; throws std::runtime_error when openssl fails.
    static TestCertificate generate(const QString& folder);
    // A certificate and key written earlier as PEM files; throws std::runtime_error when they do not load.
    static TestCertificate load(const QString& certificatePath, const QString& keyPath);
    // One certificate for the whole test run, in a folder of the temporary directory.
    static const TestCertificate& shared();
};

} // namespace vesk::test
