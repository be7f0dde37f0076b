#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// The user's keyring: one secret per service and account. Calls may block (an unlock prompt can be up), so
// callers run them off the main thread; implementations are safe to call from any thread. Failures are
// thrown as CredentialStoreError. Secrets are never logged or put in an error.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored secret; absent when there is none, also on a desktop without any keyring service.
    virtual std::optional<QByteArray> read(const QString& service, const QString& account) = 0;
    // Replaces the secret of the stored item and nothing else of it; adds the item with this label when
    // there is none.
    virtual void save(const QString& service, const QString& account, const QString& label, const QByteArray& secret) = 0;
    // Deletes the item; succeeds when there is none (or no keyring service at all).
    virtual void remove(const QString& service, const QString& account) = 0;
};

} // namespace vesk
