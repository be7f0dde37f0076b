#pragma once

#include "platform/credentials/CredentialStore.h"

#include <QMap>
#include <QMutex>
#include <QPair>

#include <optional>

namespace vesk::test {

// A keyring held in memory, safe to call from the worker thread. A failure can be scripted: every call then
// throws CredentialStoreError with that status until it is cleared.
class InMemoryCredentialStore : public CredentialStore {
public:
    struct Item {
        QString label;
        QByteArray secret;
    };

    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    void save(const QString& service, const QString& account, const QString& label, const QByteArray& secret) override;
    void remove(const QString& service, const QString& account) override;

    void failWith(std::optional<int> status);
    std::optional<Item> item(const QString& service, const QString& account) const;
    void put(const QString& service, const QString& account, Item item);

private:
    void checkFailure();

    mutable QMutex lock_;
    QMap<QPair<QString, QString>, Item> items_;
    std::optional<int> failure_;
};

} // namespace vesk::test
