#pragma once

#include "platform/DesktopAppearance.h"

#include <QDBusConnection>

#include <optional>

class QDBusVariant;
class QVariant;

namespace vesk {

// Reads the desktop's colour scheme and animation setting through the XDG desktop portal on the session
// bus and follows their changes. The freedesktop "reduced-motion" setting wins where it is published, else
// GNOME's "enable-animations"; without either, animations stay on. Without a session bus or portal the
// desktop counts as light.
class PortalDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalDesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool prefersDark() const override { return dark_; }
    bool prefersReducedMotion() const override;

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    // Takes one setting's value; answers whether anything this object reports changed.
    bool take(const QString& nameSpace, const QString& key, const QVariant& value);

    bool dark_ = false;
    std::optional<bool> reducedMotion_;
    std::optional<bool> animationsEnabled_;
};

} // namespace vesk
