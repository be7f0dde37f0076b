#pragma once

#include "platform/DesktopAppearance.h"

class QDBusVariant;

namespace vesk {

// Reads the freedesktop "color-scheme" setting through the XDG desktop portal on the session bus and
// follows its changes. Without a session bus or portal the desktop counts as light.
class PortalDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalDesktopAppearance(QObject* parent = nullptr);

    bool prefersDark() const override { return dark_; }

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void update(bool dark);

    bool dark_ = false;
};

} // namespace vesk
