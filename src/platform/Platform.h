#pragma once

#include <memory>

namespace vesk {

class Alerts;
class DesktopAppearance;
class Trash;

// Hands the platform services to the code that needs them. Filled at start-up; tests install fakes.
class Platform {
public:
    static void installDefaults();

    static Trash& trash();
    static void setTrash(std::shared_ptr<Trash> trash);

    static Alerts& alerts();
    static void setAlerts(std::shared_ptr<Alerts> alerts);

    static DesktopAppearance& desktopAppearance();
    static void setDesktopAppearance(std::shared_ptr<DesktopAppearance> appearance);
};

} // namespace vesk
