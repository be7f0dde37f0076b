#include "platform/credentials/SecretServiceStore.h"

#include "platform/credentials/CredentialStoreError.h"

#include <libsecret/secret.h>

#include <QScopeGuard>

#include <memory>

namespace vesk {
namespace {

const SecretSchema* secretSchema()
{
    static const SecretSchema credential = {
        "app.vesk.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &credential;
}

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using OwnedGError = std::unique_ptr<GError, GErrorFree>;

// The item's identity as libsecret wants it; the texts live as long as the table.
class SecretAttributes {
public:
    SecretAttributes(const QString& service, const QString& account)
        : service_(service.toUtf8())
        , account_(account.toUtf8())
        , table_(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(table_, const_cast<char*>("service"), service_.data());
        g_hash_table_insert(table_, const_cast<char*>("account"), account_.data());
    }
    ~SecretAttributes() { g_hash_table_unref(table_); }
    SecretAttributes(const SecretAttributes&) = delete;
    SecretAttributes& operator=(const SecretAttributes&) = delete;

    GHashTable* get() const { return table_; }

private:
    QByteArray service_;
    QByteArray account_;
    GHashTable* table_;
};

bool secretNotFound(const GError* error)
{
    return error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT;
}

// Whether the failure means that this desktop has no keyring at all: no session bus to reach one, or nothing
// on the bus that provides or can start one.
bool noKeyringService(const GError* error)
{
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_FAILED: return true;
        default: break;
        }
    }
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    if (bus) g_object_unref(bus);
    const OwnedGError noBus(raw);
    return !bus;
}

[[noreturn]] void throwSecretFailure(const GError* error, const QString& operation)
{
    int status = CredentialStoreError::Failed;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        status = CredentialStoreError::Locked;
    } else if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
        status = CredentialStoreError::Cancelled;
    } else if (noKeyringService(error)) {
        status = CredentialStoreError::Unavailable;
    }
    throw CredentialStoreError(status, QStringLiteral("Could not %1 in the keyring: %2.").arg(operation, QString::fromUtf8(error->message)));
}

} // namespace

std::optional<QByteArray> SecretServiceStore::read(const QString& service, const QString& account)
{
    const SecretAttributes attributes(service, account);
    GError* raw = nullptr;
    SecretValue* value = secret_password_lookupv_binary_sync(secretSchema(), attributes.get(), nullptr, &raw);
    const OwnedGError error(raw);
    if (error) {
        // Where no keyring exists, nothing was ever stored in one.
        if (secretNotFound(error.get()) || noKeyringService(error.get())) return std::nullopt;
        throwSecretFailure(error.get(), QStringLiteral("read a secret"));
    }
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

void SecretServiceStore::save(const QString& service, const QString& account, const QString& label, const QByteArray& secret)
{
    const SecretAttributes attributes(service, account);
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    const auto release = qScopeGuard([value] { secret_value_unref(value); });

    // An item already there keeps its label and attributes: only its secret changes.
    GError* raw = nullptr;
    GList* items = secret_service_search_sync(nullptr, secretSchema(), attributes.get(),
                                              SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, &raw);
    OwnedGError error(raw);
    if (error) throwSecretFailure(error.get(), QStringLiteral("find a secret"));
    const auto releaseItems = qScopeGuard([items] { g_list_free_full(items, g_object_unref); });
    for (GList* item = items; item; item = item->next) {
        if (!secret_item_set_secret_sync(SECRET_ITEM(item->data), value, nullptr, &raw)) {
            error.reset(raw);
            throwSecretFailure(error.get(), QStringLiteral("save a secret"));
        }
    }
    if (items) return;

    const QByteArray title = label.toUtf8();
    if (!secret_password_storev_binary_sync(secretSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, title.constData(), value, nullptr, &raw)) {
        error.reset(raw);
        throwSecretFailure(error.get(), QStringLiteral("save a secret"));
    }
}

void SecretServiceStore::remove(const QString& service, const QString& account)
{
    const SecretAttributes attributes(service, account);
    GError* raw = nullptr;
    secret_password_clearv_sync(secretSchema(), attributes.get(), nullptr, &raw);
    const OwnedGError error(raw);
    if (error && !secretNotFound(error.get()) && !noKeyringService(error.get())) {
        throwSecretFailure(error.get(), QStringLiteral("remove a secret"));
    }
}

} // namespace vesk
