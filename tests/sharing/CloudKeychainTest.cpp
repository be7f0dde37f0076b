// The sharing key store: its rules on an in-memory keyring, then the real store on a private Secret Service.
#include "platform/credentials/CredentialStoreError.h"
#include "sharing/CloudError.h"
#include "sharing/CloudKeychain.h"
#include "support/AwaitTask.h"
#include "support/BuiltProgram.h"
#include "support/InMemoryCredentialStore.h"
#include "support/PrivateSecretService.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {
namespace {

// Checks how the cloud access key is stored, read, replaced and removed, and which error a failing
// keyring gives. The first tests run the key store in this process on an in-memory store, where
// failures can be switched on. The later ones start a small probe program for each call on a
// private D-Bus session, so a saved key has to survive the process that saved it. The last test
// swaps the keyring for one whose prompt stays open, to see what ends a waiting call. Failures in
// both halves are compared with this one sentence and differ in their status code.
const QString sentence = QStringLiteral("Vesk couldn’t access its cloud access key in the keyring. Unlock your login keyring and try again.");

class CloudKeychainTest : public ::testing::Test {
protected:
    // Keychains made here share one store and differ in the server alone, so two of them stand for
    // two service addresses in the same keyring.
    CloudKeychain keychain(const QString& server) const
    {
        return CloudKeychain(server, QStringLiteral("app.vesk.mac.cloud"), QStringLiteral("Vesk Cloud access key"),
                             QStringLiteral("cloud access key"), store);
    }

    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    // Built from store, which must stay declared above it; otherwise the keychain would be given a
    // pointer not yet set up.
    const CloudKeychain first = keychain(QStringLiteral("https://one.example"));
};

TEST_F(CloudKeychainTest, SavingAgainReplacesOnlyTheKeyOfTheOneItem)
{
    EXPECT_EQ(awaitTask(first.read()), std::nullopt);
    awaitTask(first.save(QStringLiteral("first")));
    // Same server and service, other label: the save has to find the existing item and change its
    // secret. The label checked below is still the first one.
    CloudKeychain relabelled(first.server, first.service, QStringLiteral("Another label"), first.purpose, store);
    // The accented letter shows that the key goes through the store's bytes and back as text
    // without loss.
    awaitTask(relabelled.save(QStringLiteral("sécond")));
    EXPECT_EQ(awaitTask(first.read()), QStringLiteral("sécond"));
    EXPECT_EQ(store->item(first.service, first.server)->label, QStringLiteral("Vesk Cloud access key"));

    // Another service address is another item: it neither reads nor removes this one.
    const CloudKeychain other = keychain(QStringLiteral("https://two.example"));
    EXPECT_EQ(awaitTask(other.read()), std::nullopt);
    awaitTask(other.remove());
    EXPECT_EQ(awaitTask(first.read()), QStringLiteral("sécond"));

    awaitTask(first.remove());
    // The second removal finds nothing and must still succeed.
    awaitTask(first.remove());
    EXPECT_EQ(awaitTask(first.read()), std::nullopt);
}

TEST_F(CloudKeychainTest, FailuresCarryTheStatusAndOneSentence)
{
    // Takes auto because reading, saving and removing return different task types. A call that
    // succeeds gives a pair of empty strings, which matches no expectation below; an error other
    // than CloudError leaves the lambda and fails the test.
    const auto failure = [](auto task) -> std::pair<QString, QString> {
        try {
            awaitTask(std::move(task));
        } catch (const CloudError& error) {
            return {error.code(), error.message()};
        }
        return {};
    };
    // The kind of store error picks the number: Locked gives -25308 and Unavailable gives -25291.
    // The sentence for the user stays the same.
    store->failWith(CredentialStoreError::Locked);
    EXPECT_EQ(failure(first.read()), std::make_pair(QStringLiteral("keychain_-25308"), sentence));
    store->failWith(CredentialStoreError::Unavailable);
    EXPECT_EQ(failure(first.save(QStringLiteral("k"))), std::make_pair(QStringLiteral("keychain_-25291"), sentence));
    EXPECT_EQ(failure(first.remove()).first, QStringLiteral("keychain_-25291"));

    store->failWith(std::nullopt);
    // Put straight into the store, past save(). The bytes FF FE are not valid UTF-8, so the store
    // call itself succeeds and the decoding fails, which is reported as status 0.
    store->put(first.service, first.server, {QStringLiteral("label"), QByteArray("\xff\xfe key", 6)});
    EXPECT_EQ(failure(first.read()), std::make_pair(QStringLiteral("keychain_0"), sentence));
}

// The probe program on the private session: one keyring call per run, as across launches of Vesk.
QString probe(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    startBuiltProgram(process, QStringLiteral("cloud_keychain_probe"), arguments);
    // The returned text matches no expected answer, so a hanging probe shows up as a failed
    // comparison and does not block the run.
    if (!process.waitForFinished(30000)) return QStringLiteral("timed out");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString probe(const PrivateSecretService& service, const QStringList& arguments)
{
    return probe(service.environment(), arguments);
}

TEST(CloudSecretServiceTest, TheKeyLivesInTheLoginKeyringAsOneItem)
{
    const PrivateSecretService service(true);
    const QString server = QStringLiteral("https://one.example");
    const QString other = QStringLiteral("https://two.example");
    EXPECT_EQ(probe(service, {server, QStringLiteral("read")}), QStringLiteral("absent"));
    EXPECT_EQ(probe(service, {server, QStringLiteral("save"), QStringLiteral("first")}), QStringLiteral("done"));
    EXPECT_EQ(probe(service, {server, QStringLiteral("save"), QStringLiteral("second key")}), QStringLiteral("done"));
    EXPECT_EQ(probe(service, {server, QStringLiteral("read")}), QStringLiteral("value second key"));

    // Asks the keyring itself over D-Bus, not through the probe, so the attributes, the collection
    // and the label are checked as other programs would see them.
    const QString found = service.gdbus({QStringLiteral("call"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.secrets"),
                                         QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("--method"),
                                         QStringLiteral("org.freedesktop.Secret.Service.SearchItems"),
                                         QStringLiteral("{'service': 'app.vesk.mac.cloud', 'account': '%1'}").arg(server)});
    // The reply holds a list of unlocked and a list of locked items. Matching over the whole text
    // collects both, so a duplicate in either would raise the count above one.
    const auto paths = QRegularExpression(QStringLiteral("'(/org/freedesktop/secrets/collection/[^']+)'")).globalMatch(found);
    QStringList items;
    for (auto it = paths; it.hasNext();) items.append(it.next().captured(1));
    ASSERT_EQ(items.size(), 1) << found.toStdString();
    EXPECT_TRUE(items[0].startsWith(QStringLiteral("/org/freedesktop/secrets/collection/login/"))) << items[0].toStdString();
    const QString label = service.gdbus({QStringLiteral("call"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.secrets"),
                                         QStringLiteral("--object-path"), items[0], QStringLiteral("--method"),
                                         QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("org.freedesktop.Secret.Item"),
                                         QStringLiteral("Label")});
    // The value arrives as printed text with its quotes; including them makes this a match of the
    // whole label.
    EXPECT_TRUE(label.contains(QStringLiteral("'Vesk Cloud access key'"))) << label.toStdString();

    EXPECT_EQ(probe(service, {other, QStringLiteral("read")}), QStringLiteral("absent"));
    EXPECT_EQ(probe(service, {other, QStringLiteral("remove")}), QStringLiteral("done"));
    EXPECT_EQ(probe(service, {server, QStringLiteral("remove")}), QStringLiteral("done"));
    EXPECT_EQ(probe(service, {server, QStringLiteral("remove")}), QStringLiteral("done"));
    EXPECT_EQ(probe(service, {server, QStringLiteral("read")}), QStringLiteral("absent"));
}

// A desktop without a keyring has no key stored: reading and removing find nothing; only saving fails.
TEST(CloudSecretServiceTest, WithoutASecretServiceNothingIsStoredAndSavingGivesTheSentence)
{
    const PrivateSecretService bare(false);
    QProcessEnvironment noBus = bare.environment();
    // Two ways to have no keyring: a session bus on which none answers, and no session bus address
    // at all. Both must behave alike.
    noBus.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString server = QStringLiteral("https://one.example");
    for (const QProcessEnvironment& environment : {bare.environment(), noBus}) {
        EXPECT_EQ(probe(environment, {server, QStringLiteral("read")}), QStringLiteral("absent"));
        EXPECT_EQ(probe(environment, {server, QStringLiteral("remove")}), QStringLiteral("done"));
        EXPECT_EQ(probe(environment, {server, QStringLiteral("save"), QStringLiteral("key")}),
                  QStringLiteral("error keychain_-25291 ") + sentence);
    }
}

// A keyring whose prompt never completes (nobody there to show it): a call ends with the sentence at its time
// limit, and at once when the keyring service goes away meanwhile.
TEST(CloudSecretServiceTest, AKeyringWhosePromptNeverCompletesEndsTheCallWithTheSentence)
{
    // Started without a keyring, so the stalled program can take that place on the bus.
    const PrivateSecretService bus(false);
    QProcess keyring;
    keyring.setProcessEnvironment(bus.environment());
    startBuiltProgram(keyring, QStringLiteral("stalled_secret_service"), {});
    QByteArray said;
    // Output is gathered in said across calls, so count is a running total: the second prompt is
    // awaited as 2. The wait also stops if the program exits, and the count is then checked again
    // to tell that from success.
    const auto saidEnough = [&](const QByteArray& line, int count) {
        return waitUntil([&] {
            keyring.waitForReadyRead(50);
            said += keyring.readAllStandardOutput();
            return said.count(line) >= count || keyring.state() == QProcess::NotRunning;
        }, 30000) && said.count(line) >= count;
    };
    ASSERT_TRUE(saidEnough("READY", 1)) << "the stalled keyring did not come up";
    const QString server = QStringLiteral("https://one.example");

    QProcessEnvironment limited = bus.environment();
    // A limit of 1.5 seconds lets the test see the call give up by itself. That ends with -25308,
    // the status of a locked keyring.
    limited.insert(QStringLiteral("VESK_TEST_KEYRING_LIMIT_MS"), QStringLiteral("1500"));
    EXPECT_EQ(probe(limited, {server, QStringLiteral("save"), QStringLiteral("key")}), QStringLiteral("error keychain_-25308 ") + sentence);
    EXPECT_TRUE(saidEnough("PROMPT", 1)) << "the call never reached its prompt";

    // The limit is far beyond the test's waits: only the service leaving ends this call.
    QProcessEnvironment patient = bus.environment();
    patient.insert(QStringLiteral("VESK_TEST_KEYRING_LIMIT_MS"), QStringLiteral("600000"));
    // Started directly because probe() waits for the end, and here the keyring has to be killed
    // while the call is still open.
    QProcess waiting;
    waiting.setProcessEnvironment(patient);
    startBuiltProgram(waiting, QStringLiteral("cloud_keychain_probe"), {server, QStringLiteral("save"), QStringLiteral("key")});
    ASSERT_TRUE(saidEnough("PROMPT", 2)) << "the second call never reached its prompt";
    EXPECT_FALSE(waiting.waitForFinished(300)) << "the call ended while its prompt was up";
    // With the service gone the call ends with -25291, as if there had been no keyring. The other
    // status shows that it was not the time limit that ended it.
    keyring.kill();
    keyring.waitForFinished(5000);
    ASSERT_TRUE(waiting.waitForFinished(30000)) << "the call outlived the keyring service";
    EXPECT_EQ(QString::fromUtf8(waiting.readAllStandardOutput()).trimmed(), QStringLiteral("error keychain_-25291 ") + sentence);
}

} // namespace
} // namespace vesk::test
