#pragma once

#include "platform/credentials/CredentialStore.h"

namespace vesk {

// Secrets in the Secret Service (GNOME Keyring, KWallet) through libsecret, in the default collection
// (normally the login keyring), never in the session-only one. Items carry the attributes "service" and
// "account".
class SecretServiceStore : public CredentialStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    void save(const QString& service, const QString& account, const QString& label, const QByteArray& secret) override;
    void remove(const QString& service, const QString& account) override;
};

} // namespace vesk
