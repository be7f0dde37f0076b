#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class CredentialStore;

// The sharing key in the user's keyring: one item identified by `service` and, as its account, `server`
// (so another service address finds another item). Keyring calls run one at a time on a worker thread,
// since an unlock prompt can keep them waiting. Every failure is a CloudError "keychain_<status>" with one
// sentence naming `purpose`; the key itself never appears in one.
class CloudKeychain {
public:
    CloudKeychain(QString server, QString service, QString label, QString purpose, std::shared_ptr<CredentialStore> store);

    // The store of the sharing key for the service at this base URL, in the platform's keyring.
    static CloudKeychain sharing(const QUrl& baseURL);

    const QString server;
    const QString service;
    const QString label;
    const QString purpose;

    // The stored key; absent when none is stored. A stored value that is not UTF-8 text fails (keychain_0).
    QCoro::Task<std::optional<QString>> read() const;
    // Replaces the stored key; an item already there keeps its label.
    QCoro::Task<> save(QString credential) const;
    // Deletes the stored key; succeeds when none is stored.
    QCoro::Task<> remove() const;

private:
    std::shared_ptr<CredentialStore> store_;
};

} // namespace vesk
