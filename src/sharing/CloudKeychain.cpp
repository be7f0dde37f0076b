/*
 * Reads, writes and deletes one keyring item without blocking the caller. Each operation packs its
 * store call into a closure, which onKeyringWorker() runs on a single shared thread and whose
 * exceptions it turns into a CloudError. The key travels as UTF-8 bytes: save() encodes it and
 * read() decodes and checks it.
 */
#include "sharing/CloudKeychain.h"

#include "library/InBackground.h"
#include "platform/Platform.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/credentials/CredentialStoreError.h"
#include "sharing/CloudError.h"

#include <QStringDecoder>
#include <QThreadPool>

#include <exception>
#include <functional>

namespace vesk {
namespace {

QThreadPool& keyringWorker()
{
    // Built on first use and not deleted, so no pool destructor waits at exit for a call still
    // held up by an unlock prompt.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1); // one keyring call at a time, in the order they were asked
        return created;
    }();
    return *pool;
}

CloudError keyringFailure(int status, const QString& purpose)
{
    // Status 5 and the purpose "cloud access key" give the code "keychain_5" and "couldn’t access
    // its cloud access key".
    return CloudError(QStringLiteral("keychain_%1").arg(status),
                      QStringLiteral("Vesk couldn’t access its %1 in the keyring. Unlock your login keyring and try again.").arg(purpose));
}

} // namespace

CloudKeychain::CloudKeychain(QString server, QString service, QString label, QString purpose, std::shared_ptr<CredentialStore> store)
    : server(std::move(server))
    , service(std::move(service))
    , label(std::move(label))
    , purpose(std::move(purpose))
    , store_(std::move(store))
{
}

CloudKeychain CloudKeychain::sharing(const QUrl& baseURL)
{
    // The URL's text becomes the account name, so a trailing slash alone would point to a
    // different item.
    return CloudKeychain(baseURL.toString(), QStringLiteral("app.vesk.mac.cloud"), QStringLiteral("Vesk Cloud access key"),
                         QStringLiteral("cloud access key"), Platform::credentials());
}

namespace {

// Runs one keyring call on the worker and turns its failure into the sentence of this store.
QCoro::Task<std::optional<QByteArray>> onKeyringWorker(std::function<std::optional<QByteArray>()> call, QString purpose)
{
    QCoro::Task<std::optional<QByteArray>> calling = inBackground(std::move(call), &keyringWorker());
    std::optional<QByteArray> value;
    try {
        value = co_await std::move(calling);
    } catch (const CredentialStoreError& error) {
        throw keyringFailure(error.status(), purpose);
    } catch (const std::exception&) {
        // Any other exception is reported under the general status, without its own text.
        throw keyringFailure(CredentialStoreError::Failed, purpose);
    }
    co_return value;
}

} // namespace

QCoro::Task<std::optional<QString>> CloudKeychain::read() const
{
    // The closure copies what it needs instead of capturing this, since it runs on another thread.
    std::function<std::optional<QByteArray>()> call = [store = store_, service = service, server = server] { return store->read(service, server); };
    // Named first: temporaries inside a co_await expression are not safe with every compiler.
    QCoro::Task<std::optional<QByteArray>> waiting = onKeyringWorker(std::move(call), purpose);
    const std::optional<QByteArray> stored = co_await std::move(waiting);
    if (!stored) co_return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result becomes a QString, so the type must be spelled out
    // here and hasError() asked afterwards. Being stateless, the decoder also counts a sequence
    // cut off at the end as an error.
    const QString text = decoder.decode(*stored);
    if (decoder.hasError()) throw keyringFailure(CredentialStoreError::Unusable, purpose);
    co_return text;
}

QCoro::Task<> CloudKeychain::save(QString credential) const
{
    std::function<std::optional<QByteArray>()> call = [store = store_, service = service, server = server, label = label,
                                                       bytes = credential.toUtf8()]() -> std::optional<QByteArray> {
        store->save(service, server, label, bytes);
        // There is nothing to hand back; the empty value only fits the signature shared with
        // read().
        return std::nullopt;
    };
    QCoro::Task<std::optional<QByteArray>> waiting = onKeyringWorker(std::move(call), purpose);
    co_await std::move(waiting);
}

QCoro::Task<> CloudKeychain::remove() const
{
    std::function<std::optional<QByteArray>()> call = [store = store_, service = service, server = server]() -> std::optional<QByteArray> {
        store->remove(service, server);
        return std::nullopt;
    };
    QCoro::Task<std::optional<QByteArray>> waiting = onKeyringWorker(std::move(call), purpose);
    co_await std::move(waiting);
}

} // namespace vesk
