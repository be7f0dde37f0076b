/*
 * Keeps secrets in a map keyed by service and account, with one mutex around each access. Reading,
 * saving and removing take the lock and then throw if a failure is set, before they touch the map.
 * The test's own calls skip that check, so items can be put in and looked at while the store is
 * failing.
 */
#include "support/InMemoryCredentialStore.h"

#include "platform/credentials/CredentialStoreError.h"

namespace vesk::test {

// The caller must already hold the lock, which guards the status as well; the mutex is not
// recursive, so taking it again here would deadlock.
void InMemoryCredentialStore::checkFailure()
{
    if (failure_) throw CredentialStoreError(*failure_, QStringLiteral("The test keyring refused the call."));
}

std::optional<QByteArray> InMemoryCredentialStore::read(const QString& service, const QString& account)
{
    const QMutexLocker locker(&lock_);
    checkFailure();
    const auto found = items_.constFind({service, account});
    if (found == items_.constEnd()) return std::nullopt;
    return found->secret;
}

void InMemoryCredentialStore::save(const QString& service, const QString& account, const QString& label, const QByteArray& secret)
{
    const QMutexLocker locker(&lock_);
    checkFailure();
    auto found = items_.find({service, account});
    if (found != items_.end()) {
        // Saving over an existing item changes only its secret; the label stays as first given,
        // unlike put, which replaces the whole item.
        found->secret = secret;
    } else {
        items_.insert({service, account}, Item{label, secret});
    }
}

void InMemoryCredentialStore::remove(const QString& service, const QString& account)
{
    const QMutexLocker locker(&lock_);
    checkFailure();
    items_.remove({service, account});
}

void InMemoryCredentialStore::failWith(std::optional<int> status)
{
    const QMutexLocker locker(&lock_);
    failure_ = status;
}

std::optional<InMemoryCredentialStore::Item> InMemoryCredentialStore::item(const QString& service, const QString& account) const
{
    const QMutexLocker locker(&lock_);
    const auto found = items_.constFind({service, account});
    if (found == items_.constEnd()) return std::nullopt;
    return *found;
}

void InMemoryCredentialStore::put(const QString& service, const QString& account, Item item)
{
    const QMutexLocker locker(&lock_);
    items_.insert({service, account}, std::move(item));
}

} // namespace vesk::test
