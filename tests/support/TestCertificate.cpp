/*
 * Has the openssl tool write a self-signed elliptic curve certificate and its key as PEM files,
 * then reads both into Qt's types. Generating ends in loading, so a new pair passes the same
 * checks as one written earlier. A pair is shared by making it on the first request and keeping
 * it.
 */
#include "support/TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace vesk::test {

TestCertificate TestCertificate::generate(const QString& folder)
{
    const QString certificatePath = QDir(folder).filePath(QStringLiteral("cert.pem"));
    const QString keyPath = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // -nodes leaves the key without a passphrase, as load gives none when it parses the file.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:") + QLatin1String(proxiedHost), QStringLiteral("-keyout"), keyPath,
                   QStringLiteral("-out"), certificatePath});
    // The wait also returns false when openssl cannot be started, so a missing tool throws too.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl could not make a test certificate: " + openssl.readAllStandardError().toStdString());
    }
    return load(certificatePath, keyPath);
}

TestCertificate TestCertificate::load(const QString& certificatePath, const QString& keyPath)
{
    TestCertificate made;
    made.certificatePath = certificatePath;
    made.keyPath = keyPath;
    QFile certificate(certificatePath);
    QFile key(keyPath);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("The test certificate could not be read.");
    }
    made.certificate = QSslCertificate(certificate.readAll(), QSsl::Pem);
    // The algorithm must match the key: an RSA file gives a null key here and throws below.
    made.key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    if (made.certificate.isNull() || made.key.isNull()) throw std::runtime_error("The test certificate could not be loaded.");
    return made;
}

const TestCertificate& TestCertificate::shared()
{
    // The folder must be declared first: it has to exist before generate writes into it.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vesk-certificate-XXXXXX"));
    static const TestCertificate certificate = generate(folder.path());
    return certificate;
}

} // namespace vesk::test
