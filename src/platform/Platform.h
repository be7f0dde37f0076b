#pragma once

#include <memory>

namespace vesk {

class Alerts;
class CameraSystem;
class Clipboard;
class ColorPanel;
class CredentialStore;
class Desktop;
class DesktopAppearance;
class DisplayList;
class FilePanels;
class HotKeyRegistrar;
class PointerInput;
class Recognizer;
class ScreenAccess;
class ScreenCursor;
class ScreenGrabber;
class ScrollPoster;
class Trash;
class WindowList;

// Hands the platform services to the code that needs them. Filled at start-up; tests install fakes.
class Platform {
public:
    static void installDefaults();

    static Trash& trash();
    static void setTrash(std::shared_ptr<Trash> trash);

    static Clipboard& clipboard();
    static void setClipboard(std::shared_ptr<Clipboard> clipboard);

    // Shared ownership: a recognition keeps its recognizer while it runs on a worker thread.
    static std::shared_ptr<Recognizer> recognizer();
    static void setRecognizer(std::shared_ptr<Recognizer> recognizer);

    // Shared ownership: keyring calls run on a worker thread.
    static std::shared_ptr<CredentialStore> credentials();
    static void setCredentials(std::shared_ptr<CredentialStore> store);

    static FilePanels& filePanels();
    static void setFilePanels(std::shared_ptr<FilePanels> panels);

    static HotKeyRegistrar& hotKeys();
    static void setHotKeys(std::shared_ptr<HotKeyRegistrar> hotKeys);

    static ScreenAccess& screenAccess();
    static void setScreenAccess(std::shared_ptr<ScreenAccess> access);

    static Alerts& alerts();
    static void setAlerts(std::shared_ptr<Alerts> alerts);

    static ColorPanel& colorPanel();
    static void setColorPanel(std::shared_ptr<ColorPanel> panel);

    static Desktop& desktop();
    static void setDesktop(std::shared_ptr<Desktop> desktop);

    static DesktopAppearance& desktopAppearance();
    static void setDesktopAppearance(std::shared_ptr<DesktopAppearance> appearance);

    static DisplayList& displayList();
    static void setDisplayList(std::shared_ptr<DisplayList> displays);

    static WindowList& windowList();
    static void setWindowList(std::shared_ptr<WindowList> windows);

    static ScreenGrabber& screenGrabber();
    static void setScreenGrabber(std::shared_ptr<ScreenGrabber> grabber);

    static ScreenCursor& screenCursor();
    static void setScreenCursor(std::shared_ptr<ScreenCursor> cursor);

    static PointerInput& pointerInput();
    static void setPointerInput(std::shared_ptr<PointerInput> input);

    // Shared ownership: a camera feed keeps its system while it opens a camera on its own thread.
    static std::shared_ptr<CameraSystem> cameras();
    static void setCameras(std::shared_ptr<CameraSystem> cameras);

    static ScrollPoster& scrollPoster();
    static void setScrollPoster(std::shared_ptr<ScrollPoster> poster);
};

} // namespace vesk
