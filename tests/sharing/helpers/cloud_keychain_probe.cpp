// One call of the sharing key store on the session's real keyring, for tests that run it on a private
// Secret Service:
//   cloud_keychain_probe <base URL> read | save <key> | remove
// Prints "absent", "value <key>", "done" or "error <code> <sentence>". VESK_TEST_KEYRING_LIMIT_MS, when set, is
// the longest wait of one keyring call.
#include "platform/Platform.h"
#include "platform/credentials/SecretServiceStore.h"
#include "sharing/CloudError.h"
#include "sharing/CloudKeychain.h"
#include "support/AwaitTask.h"

#include <QCoreApplication>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) return 2;
    if (const int limit = qEnvironmentVariableIntValue("VESK_TEST_KEYRING_LIMIT_MS"); limit > 0) {
        vesk::Platform::setCredentials(std::make_shared<vesk::SecretServiceStore>(std::chrono::milliseconds(limit)));
    }
    const vesk::CloudKeychain keychain = vesk::CloudKeychain::sharing(QUrl(arguments[1]));
    const QString operation = arguments[2];
    QString result;
    try {
        if (operation == QLatin1String("read")) {
            const std::optional<QString> key = vesk::test::awaitTask(keychain.read());
            result = key ? QStringLiteral("value ") + *key : QStringLiteral("absent");
        } else if (operation == QLatin1String("save") && arguments.size() > 3) {
            vesk::test::awaitTask(keychain.save(arguments[3]));
            result = QStringLiteral("done");
        } else if (operation == QLatin1String("remove")) {
            vesk::test::awaitTask(keychain.remove());
            result = QStringLiteral("done");
        } else {
            return 2;
        }
    } catch (const vesk::CloudError& error) {
        result = QStringLiteral("error %1 %2").arg(error.code(), error.message());
    }
    std::printf("%s\n", result.toUtf8().constData());
    return 0;
}
