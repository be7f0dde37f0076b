#pragma once

#include "platform/credentials/CredentialStore.h"

#include <chrono>

namespace vesk {

// Secrets in the Secret Service (GNOME Keyring, KWallet) through libsecret, in the default collection
// (normally the login keyring), never in the session-only one. Items carry the attributes "service" and
// "account".
class SecretServiceStore : public CredentialStore {
public:
    // Every call ends at `limit` (an unlock prompt the user does not answer, or that never appears, ends as a
    // locked keyring) and as soon as the keyring service leaves the bus, in either case within two seconds more.
    explicit SecretServiceStore(std::chrono::milliseconds limit = std::chrono::minutes(1));

    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    void save(const QString& service, const QString& account, const QString& label, const QByteArray& secret) override;
    void remove(const QString& service, const QString& account) override;

private:
    std::chrono::milliseconds limit_;
};

} // namespace vesk
