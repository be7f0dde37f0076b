// A Secret Service whose prompts never complete, as a keyring with nobody to show its unlock prompt: it owns
// "org.freedesktop.secrets" on the session bus, answers just enough for a save to reach its prompt, prints
// "READY" once it owns the name and "PROMPT" each time a prompt is asked for, and says a prompt ended only when
// the caller dismisses it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QVariantMap>

#include <cstdio>

namespace {

const QString promptPath = QStringLiteral("/org/freedesktop/secrets/prompt/p1");

class StalledSecretService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        const QVariant none = QVariant::fromValue(QList<QDBusObjectPath>{});
        QDBusMessage reply;
        if (member == QLatin1String("GetAll")) {
            reply = message.createReply(QVariant::fromValue(QVariantMap{}));
        } else if (member == QLatin1String("Get")) {
            reply = message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property."));
        } else if (member == QLatin1String("OpenSession")) {
            reply = message.arguments().value(0).toString() == QLatin1String("plain")
                        ? message.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                               QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/s1")))})
                        : message.createErrorReply(QDBusError::NotSupported, QStringLiteral("Only plain sessions."));
        } else if (member == QLatin1String("SearchItems")) {
            reply = message.createReply({none, none});
        } else if (member == QLatin1String("ReadAlias")) {
            reply = message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))));
        } else if (member == QLatin1String("CreateItem")) {
            reply = message.createReply({QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))), QVariant::fromValue(QDBusObjectPath(promptPath))});
        } else if (member == QLatin1String("Unlock")) {
            reply = message.createReply({none, QVariant::fromValue(QDBusObjectPath(promptPath))});
        } else if (member == QLatin1String("Dismiss")) {
            // As a keyring does when a caller gives up on its prompt.
            connection.send(message.createReply());
            QDBusMessage completed = QDBusMessage::createSignal(promptPath, QStringLiteral("org.freedesktop.Secret.Prompt"), QStringLiteral("Completed"));
            completed << true << QVariant::fromValue(QDBusVariant(QString()));
            connection.send(completed);
            return true;
        } else {
            if (member == QLatin1String("Prompt")) {
                std::printf("PROMPT\n");
                std::fflush(stdout);
            }
            reply = message.createReply(); // Prompt and the rest: an empty answer
        }
        connection.send(reply);
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    StalledSecretService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &service, QDBusConnection::SubPath)) return 1;
    if (!bus.registerService(QStringLiteral("org.freedesktop.secrets"))) return 1;
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();
}
