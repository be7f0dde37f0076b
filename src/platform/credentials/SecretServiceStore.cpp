#include "platform/credentials/SecretServiceStore.h"

#include "platform/credentials/CredentialStoreError.h"

#include <libsecret/secret.h>

#include <QScopeGuard>

#include <chrono>
#include <memory>
#include <utility>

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

const char* const secretServiceName = "org.freedesktop.secrets";

// How long a call cut short may take to end before it is given up: a service that is there ends its prompt at
// once, one that is gone or stuck may never say so.
constexpr guint cutShortGraceMs = 2000;

// One asynchronous keyring call run on the calling thread, in a main context of its own, until its answer, the
// time limit, or the keyring service leaving the bus, whichever comes first. An unlock prompt that never appears
// or never completes would otherwise hold the call for good.
class KeyringCall {
public:
    enum class End { answered, timedOut, serviceGone };

    // `operation` names the call in its failures ("read a secret").
    KeyringCall(std::chrono::milliseconds limit, QString operation)
        : context_(g_main_context_new())
        , cancellable_(g_cancellable_new())
        , limit_(limit)
        , operation_(std::move(operation))
    {
        // The call, its prompt and the watch below all run on this context.
        g_main_context_push_thread_default(context_);
    }

    ~KeyringCall()
    {
        g_object_unref(cancellable_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    KeyringCall(const KeyringCall&) = delete;
    KeyringCall& operator=(const KeyringCall&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    // The callback and its data for the asynchronous call; the data outlives this object when the call is given
    // up, and goes with the callback.
    static void finished(GObject*, GAsyncResult* result, gpointer data)
    {
        const std::unique_ptr<std::shared_ptr<Outcome>> outcome(static_cast<std::shared_ptr<Outcome>*>(data));
        (*outcome)->result = G_ASYNC_RESULT(g_object_ref(result));
    }
    gpointer data() const { return new std::shared_ptr<Outcome>(outcome_); }

    // Waits for the call started with `finished` and `data()`. Its result lives as long as this object; throws when
    // the call was cut short and did not end within the grace (what it left behind is never run).
    GAsyncResult* wait()
    {
        GSource* timer = g_timeout_source_new(guint(limit_.count()));
        g_source_set_callback(timer, &KeyringCall::expire, this, nullptr);
        g_source_attach(timer, context_);
        const guint watch = g_bus_watch_name(G_BUS_TYPE_SESSION, secretServiceName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                             &KeyringCall::appeared, &KeyringCall::vanished, this, nullptr);
        while (!outcome_->result && !givenUp_) g_main_context_iteration(context_, TRUE);
        g_bus_unwatch_name(watch);
        g_source_destroy(timer);
        g_source_unref(timer);
        if (grace_) {
            g_source_destroy(grace_);
            g_source_unref(grace_);
            grace_ = nullptr;
        }
        // What the watch left queued runs here, while this object is still there for it.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        if (!outcome_->result) fail(nullptr);
        return outcome_->result;
    }

    // Whether the call's answer says that nothing is stored: no such secret, or no keyring at all, where nothing
    // was ever stored in one. A call cut short says nothing.
    bool foundNothing(const GError* error) const
    {
        return end_ == End::answered && (secretNotFound(error) || noKeyringService(error));
    }

    // The failure of a call cut short, else of its own error.
    [[noreturn]] void fail(const GError* error) const
    {
        if (end_ == End::timedOut) {
            throw CredentialStoreError(CredentialStoreError::Locked,
                                       QStringLiteral("Could not %1 in the keyring: it did not answer within %2 seconds.")
                                           .arg(operation_)
                                           .arg(std::chrono::duration_cast<std::chrono::seconds>(limit_).count()));
        }
        if (end_ == End::serviceGone) {
            throw CredentialStoreError(CredentialStoreError::Unavailable,
                                       QStringLiteral("Could not %1 in the keyring: the keyring service stopped.").arg(operation_));
        }
        throwSecretFailure(error, operation_);
    }

private:
    struct Outcome {
        GAsyncResult* result = nullptr;
        ~Outcome()
        {
            if (result) g_object_unref(result);
        }
    };

    void cutShort(End end)
    {
        if (end_ != End::answered || outcome_->result) return;
        end_ = end;
        grace_ = g_timeout_source_new(cutShortGraceMs);
        g_source_set_callback(grace_, &KeyringCall::giveUp, this, nullptr);
        g_source_attach(grace_, context_);
        g_cancellable_cancel(cancellable_);
    }
    static gboolean expire(gpointer call)
    {
        static_cast<KeyringCall*>(call)->cutShort(End::timedOut);
        return G_SOURCE_REMOVE;
    }
    static gboolean giveUp(gpointer call)
    {
        static_cast<KeyringCall*>(call)->givenUp_ = true;
        return G_SOURCE_REMOVE;
    }
    static void appeared(GDBusConnection*, const gchar*, const gchar*, gpointer call)
    {
        static_cast<KeyringCall*>(call)->present_ = true;
    }
    // Told once at the start when nobody owns the name yet (a service started on demand): only a service that
    // was there and left ends the call.
    static void vanished(GDBusConnection*, const gchar*, gpointer call)
    {
        auto* self = static_cast<KeyringCall*>(call);
        if (self->present_) self->cutShort(End::serviceGone);
    }

    GMainContext* context_;
    GCancellable* cancellable_;
    std::chrono::milliseconds limit_;
    QString operation_;
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    GSource* grace_ = nullptr;
    bool givenUp_ = false;
    bool present_ = false;
    End end_ = End::answered;
};

} // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds limit)
    : limit_(limit)
{
}

std::optional<QByteArray> SecretServiceStore::read(const QString& service, const QString& account)
{
    const SecretAttributes attributes(service, account);
    KeyringCall call(limit_, QStringLiteral("read a secret"));
    secret_password_lookupv(secretSchema(), attributes.get(), call.cancellable(), &KeyringCall::finished, call.data());
    GAsyncResult* result = call.wait();
    GError* raw = nullptr;
    SecretValue* value = secret_password_lookup_binary_finish(result, &raw);
    const OwnedGError error(raw);
    if (error) {
        if (call.foundNothing(error.get())) return std::nullopt;
        call.fail(error.get());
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
    GList* items = nullptr;
    {
        KeyringCall call(limit_, QStringLiteral("find a secret"));
        secret_service_search(nullptr, secretSchema(), attributes.get(), SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                              call.cancellable(), &KeyringCall::finished, call.data());
        GAsyncResult* result = call.wait();
        GError* raw = nullptr;
        items = secret_service_search_finish(nullptr, result, &raw);
        const OwnedGError error(raw);
        if (error) call.fail(error.get());
    }
    const auto releaseItems = qScopeGuard([items] { g_list_free_full(items, g_object_unref); });
    for (GList* item = items; item; item = item->next) {
        KeyringCall call(limit_, QStringLiteral("save a secret"));
        secret_item_set_secret(SECRET_ITEM(item->data), value, call.cancellable(), &KeyringCall::finished, call.data());
        GAsyncResult* result = call.wait();
        GError* raw = nullptr;
        if (!secret_item_set_secret_finish(SECRET_ITEM(item->data), result, &raw)) {
            const OwnedGError error(raw);
            call.fail(error.get());
        }
    }
    if (items) return;

    const QByteArray title = label.toUtf8();
    KeyringCall call(limit_, QStringLiteral("save a secret"));
    secret_password_storev_binary(secretSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, title.constData(), value,
                                  call.cancellable(), &KeyringCall::finished, call.data());
    GAsyncResult* result = call.wait();
    GError* raw = nullptr;
    if (!secret_password_store_finish(result, &raw)) {
        const OwnedGError error(raw);
        call.fail(error.get());
    }
}

void SecretServiceStore::remove(const QString& service, const QString& account)
{
    const SecretAttributes attributes(service, account);
    KeyringCall call(limit_, QStringLiteral("remove a secret"));
    secret_password_clearv(secretSchema(), attributes.get(), call.cancellable(), &KeyringCall::finished, call.data());
    GAsyncResult* result = call.wait();
    GError* raw = nullptr;
    secret_password_clear_finish(result, &raw);
    const OwnedGError error(raw);
    if (!error || call.foundNothing(error.get())) return;
    call.fail(error.get());
}

} // namespace vesk
