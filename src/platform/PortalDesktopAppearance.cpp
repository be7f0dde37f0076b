#include "platform/PortalDesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace vesk {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal answers 1 for "prefer dark", 2 for "prefer light" and 0 for no preference. Its Read method
// wraps the value in one more variant than the change signal does.
bool isDark(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const auto scheme = value.toUInt(&ok);
    return ok && scheme == 1;
}

} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(QObject* parent)
    : DesktopAppearance(parent)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;

    bus.connect(service, path, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));

    auto call = QDBusMessage::createMethodCall(service, path, settingsInterface, QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    // A short wait: when no portal runs, the bus answers at once that the service is unknown.
    const QDBusReply<QVariant> reply = bus.call(call, QDBus::Block, 1000);
    if (reply.isValid()) dark_ = isDark(reply.value());
}

void PortalDesktopAppearance::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) update(isDark(value.variant()));
}

void PortalDesktopAppearance::update(bool dark)
{
    if (dark == dark_) return;
    dark_ = dark;
    Q_EMIT changed();
}

} // namespace vesk
