#include "platform/Platform.h"

#include "platform/MessageBoxAlerts.h"
#include "platform/PortalDesktopAppearance.h"
#include "platform/SystemTrash.h"

namespace vesk {

namespace {

struct Services {
    std::shared_ptr<Trash> trash;
    std::shared_ptr<Alerts> alerts;
    std::shared_ptr<DesktopAppearance> desktopAppearance;
};

Services& services()
{
    static Services instance;
    return instance;
}

template<typename T, typename Default>
T& serviceOrDefault(std::shared_ptr<T>& slot)
{
    if (!slot) {
        slot = std::make_shared<Default>();
    }
    return *slot;
}

} // namespace

void Platform::installDefaults()
{
    serviceOrDefault<Trash, SystemTrash>(services().trash);
    serviceOrDefault<Alerts, MessageBoxAlerts>(services().alerts);
    serviceOrDefault<DesktopAppearance, PortalDesktopAppearance>(services().desktopAppearance);
}

Trash& Platform::trash()
{
    return serviceOrDefault<Trash, SystemTrash>(services().trash);
}

void Platform::setTrash(std::shared_ptr<Trash> trash)
{
    services().trash = std::move(trash);
}

Alerts& Platform::alerts()
{
    return serviceOrDefault<Alerts, MessageBoxAlerts>(services().alerts);
}

void Platform::setAlerts(std::shared_ptr<Alerts> alerts)
{
    services().alerts = std::move(alerts);
}

DesktopAppearance& Platform::desktopAppearance()
{
    return serviceOrDefault<DesktopAppearance, PortalDesktopAppearance>(services().desktopAppearance);
}

void Platform::setDesktopAppearance(std::shared_ptr<DesktopAppearance> appearance)
{
    services().desktopAppearance = std::move(appearance);
}

} // namespace vesk
