/*
 * Listens for the portal's setting changes and reads the three settings it needs with blocking
 * calls, so the answers are in place when the constructor returns. Replies and later signals both
 * pass through one function, which strips the variant wrapping, stores the value and tells whether
 * a reported answer differs. Only the signal path turns that result into changed(); the
 * constructor ignores it.
 */
#include "platform/PortalDesktopAppearance.h"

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
const QString reducedMotionKey = QStringLiteral("reduced-motion");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal's Read method wraps the value in one more variant than the change signal does.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

// "color-scheme" answers 1 for "prefer dark"; "reduced-motion" answers 1 for "reduce". 0 is no preference.
std::optional<uint> number(const QVariant& value)
{
    bool ok = false;
    const uint result = value.toUInt(&ok);
    // A failed conversion also yields 0, so the flag is what keeps "not a number" apart from "no
    // preference".
    return ok ? std::optional(result) : std::nullopt;
}

} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(QDBusConnection bus, QObject* parent)
    : DesktopAppearance(parent)
{
    if (!bus.isConnected()) return;

    // Connected before the reads, so a change made while they run is still announced.
    bus.connect(service, path, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));

    const std::pair<QString, QString> settings[] = {
        {appearanceNamespace, colorSchemeKey}, {appearanceNamespace, reducedMotionKey}, {gnomeInterfaceNamespace, animationsKey}};
    for (const auto& [nameSpace, key] : settings) {
        auto call = QDBusMessage::createMethodCall(service, path, settingsInterface, QStringLiteral("Read"));
        call << nameSpace << key;
        // A short wait: when no portal runs, the bus answers at once that the service is unknown.
        const QDBusReply<QVariant> reply = bus.call(call, QDBus::Block, 1000);
        // An error on one setting skips just that one and leaves its default; an unknown service
        // ends the loop, as the remaining reads would fail alike.
        if (!reply.isValid()) {
            if (reply.error().type() == QDBusError::ServiceUnknown) return;
            continue;
        }
        take(nameSpace, key, reply.value());
    }
}

bool PortalDesktopAppearance::prefersReducedMotion() const
{
    // Holds either true or nothing, so the animation switch decides whenever it is empty.
    if (reducedMotion_) return *reducedMotion_;
    return animationsEnabled_ && !*animationsEnabled_;
}

void PortalDesktopAppearance::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (take(nameSpace, key, value.variant())) Q_EMIT changed();
}

bool PortalDesktopAppearance::take(const QString& nameSpace, const QString& key, const QVariant& value)
{
    const QVariant plain = unwrapped(value);
    const bool wasDark = dark_;
    // The combined answer is compared, not the fields: with reduced motion already set to 1,
    // switching animations off leaves it true and nothing is announced.
    const bool wasReduced = prefersReducedMotion();
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        // An empty optional never equals 1, so an unreadable value counts as light.
        dark_ = number(plain) == 1u;
    } else if (nameSpace == appearanceNamespace && key == reducedMotionKey) {
        // "No preference" leaves the choice to the desktop's own animation switch.
        reducedMotion_ = number(plain) == 1u ? std::optional(true) : std::nullopt;
    } else if (nameSpace == gnomeInterfaceNamespace && key == animationsKey) {
        animationsEnabled_ = plain.typeId() == QMetaType::Bool ? std::optional(plain.toBool()) : std::nullopt;
    }
    return dark_ != wasDark || prefersReducedMotion() != wasReduced;
}

} // namespace vesk
