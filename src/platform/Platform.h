#pragma once

#include <memory>

namespace vesk {

class FilePanels;
class HotKeyRegistrar;
class ScreenAccess;
class Trash;

// Hands the platform services to the code that needs them. Filled at start-up; tests install fakes.
class Platform {
public:
    static void installDefaults();

    static Trash& trash();
    static void setTrash(std::shared_ptr<Trash> trash);

    static FilePanels& filePanels();
    static void setFilePanels(std::shared_ptr<FilePanels> panels);

    static HotKeyRegistrar& hotKeys();
    static void setHotKeys(std::shared_ptr<HotKeyRegistrar> hotKeys);

    static ScreenAccess& screenAccess();
    static void setScreenAccess(std::shared_ptr<ScreenAccess> access);
};

} // namespace vesk
