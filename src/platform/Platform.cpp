/*
 * Keeps one process-wide slot for each platform service and builds the default implementation when
 * an empty slot is asked for. Getters, setters and installDefaults() share these slots, so an
 * object set earlier wins over the default. The recognizer, the credentials and the cameras are
 * handed out as shared pointers, each under its own mutex, because other threads use them; the
 * rest are handed out as plain references without a lock.
 */
#include "platform/Platform.h"

#include "platform/MessageBoxAlerts.h"
#include "platform/PlatformError.h"
#include "platform/PortalDesktopAppearance.h"
#include "platform/SystemClipboard.h"
#include "platform/SystemColorPanel.h"
#include "platform/SystemDesktop.h"
#include "platform/SystemFilePanels.h"
#include "platform/SystemTrash.h"
#include "platform/X11ScreenAccess.h"
#include "platform/camera/SyntheticCameraSystem.h"
#include "platform/camera/V4l2CameraSystem.h"
#include "platform/credentials/SecretServiceStore.h"
#include "platform/hotkeys/X11HotKeyRegistrar.h"
#include "platform/input/X11PointerInput.h"
#include "platform/input/XTestScrollPoster.h"
#include "platform/recognition/OnDeviceRecognizer.h"
#include "platform/screen/XcbDisplayList.h"
#include "platform/screen/XcbScreenCursor.h"
#include "platform/screen/XcbScreenGrabber.h"
#include "platform/screen/XcbWindowList.h"

#include <QMutex>

namespace vesk {

namespace {

// An empty pointer means the service is not built yet. Each mutex guards only the slot above it,
// not calls into the service; slots without one must be filled and replaced while no other thread
// uses them.
struct Services {
    std::shared_ptr<Trash> trash;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Recognizer> recognizer;
    QMutex recognizerLock;
    std::shared_ptr<FilePanels> filePanels;
    std::shared_ptr<CredentialStore> credentials;
    QMutex credentialsLock;
    std::shared_ptr<ScreenAccess> screenAccess;
    std::shared_ptr<Alerts> alerts;
    std::shared_ptr<ColorPanel> colorPanel;
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<DesktopAppearance> desktopAppearance;
    std::shared_ptr<DisplayList> displayList;
    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<ScreenGrabber> screenGrabber;
    std::shared_ptr<ScreenCursor> screenCursor;
    std::shared_ptr<ScrollPoster> scrollPoster;
    std::shared_ptr<HotKeyRegistrar> hotKeys;
    std::shared_ptr<PointerInput> pointerInput;
    std::shared_ptr<CameraSystem> cameras;
    QMutex camerasLock;
};

// Made on the first call, once even if several threads arrive together, so setters work before
// installDefaults(). At exit the members go in reverse order of declaration: the cameras before
// the trash.
Services& services()
{
    static Services instance;
    return instance;
}

// T could be deduced from the slot, but Default cannot, so callers spell out both. If Default's
// constructor throws, the slot stays empty and the next call tries again. No lock is taken here;
// recognizer() takes its own first.
template<typename T, typename Default>
T& serviceOrDefault(std::shared_ptr<T>& slot)
{
    if (!slot) {
        slot = std::make_shared<Default>();
    }
    return *slot;
}

} // namespace

// Filled slots keep their object, so a fake has to be set before this call to keep the real
// service from being built. The cameras are left to the first call of cameras().
void Platform::installDefaults()
{
    serviceOrDefault<Trash, SystemTrash>(services().trash);
    serviceOrDefault<Clipboard, SystemClipboard>(services().clipboard);
    // These two go through their getters to take the slot's mutex; the returned pointers are
    // dropped while the slots keep theirs.
    recognizer();
    credentials();
    serviceOrDefault<FilePanels, SystemFilePanels>(services().filePanels);
    serviceOrDefault<ScreenAccess, X11ScreenAccess>(services().screenAccess);
    serviceOrDefault<Alerts, MessageBoxAlerts>(services().alerts);
    serviceOrDefault<ColorPanel, SystemColorPanel>(services().colorPanel);
    serviceOrDefault<Desktop, SystemDesktop>(services().desktop);
    serviceOrDefault<DesktopAppearance, PortalDesktopAppearance>(services().desktopAppearance);
    serviceOrDefault<DisplayList, XcbDisplayList>(services().displayList);
    serviceOrDefault<WindowList, XcbWindowList>(services().windowList);
    // A PlatformError must not end the start-up: the services below are still installed. If
    // composes() threw, the grabber stays in its slot; if its constructor did, the slot is empty
    // and screenGrabber() tries again, with the error reaching its caller.
    try {
        // From now on every window keeps its own picture, so one covered before a capture is whole in it. Done
        // before any window shows: windows mapped while the server redirects them were seen not to show in time.
        serviceOrDefault<ScreenGrabber, XcbScreenGrabber>(services().screenGrabber).composes();
    } catch (const PlatformError&) {
        // No X display: screen access says so when a capture starts.
    }
    serviceOrDefault<ScreenCursor, XcbScreenCursor>(services().screenCursor);
    serviceOrDefault<ScrollPoster, XTestScrollPoster>(services().scrollPoster);
    serviceOrDefault<HotKeyRegistrar, X11HotKeyRegistrar>(services().hotKeys);
    serviceOrDefault<PointerInput, X11PointerInput>(services().pointerInput);
}

std::shared_ptr<CredentialStore> Platform::credentials()
{
    const QMutexLocker locker(&services().credentialsLock);
    if (!services().credentials) services().credentials = std::make_shared<SecretServiceStore>();
    return services().credentials;
}

// A store that nobody else holds is destroyed here with the mutex still locked, so its destructor
// must not call back into credentials(), which would wait forever.
void Platform::setCredentials(std::shared_ptr<CredentialStore> store)
{
    const QMutexLocker locker(&services().credentialsLock);
    services().credentials = std::move(store);
}

HotKeyRegistrar& Platform::hotKeys()
{
    return serviceOrDefault<HotKeyRegistrar, X11HotKeyRegistrar>(services().hotKeys);
}

void Platform::setHotKeys(std::shared_ptr<HotKeyRegistrar> hotKeys)
{
    services().hotKeys = std::move(hotKeys);
}

// The environment is consulted only while the slot is empty, so a later change to it has no effect
// until setCameras() is given null and the next call chooses again.
std::shared_ptr<CameraSystem> Platform::cameras()
{
    QMutexLocker locker(&services().camerasLock);
    if (!services().cameras) {
        // The made-up camera is only ever chosen by the environment, never in a user's default path.
        if (const auto synthetic = SyntheticCameraSystem::fromEnvironment()) {
            services().cameras = std::make_shared<SyntheticCameraSystem>(*synthetic);
        } else {
            services().cameras = std::make_shared<V4l2CameraSystem>();
        }
    }
    return services().cameras;
}

void Platform::setCameras(std::shared_ptr<CameraSystem> cameras)
{
    QMutexLocker locker(&services().camerasLock);
    services().cameras = std::move(cameras);
}

// The reference is good only while something owns the object. Fetch it anew after setTrash()
// instead of keeping it; the same goes for the other getters that return references.
Trash& Platform::trash()
{
    return serviceOrDefault<Trash, SystemTrash>(services().trash);
}

// Null empties the slot, and the next trash() builds a SystemTrash again.
void Platform::setTrash(std::shared_ptr<Trash> trash)
{
    services().trash = std::move(trash);
}

Clipboard& Platform::clipboard()
{
    return serviceOrDefault<Clipboard, SystemClipboard>(services().clipboard);
}

void Platform::setClipboard(std::shared_ptr<Clipboard> clipboard)
{
    services().clipboard = std::move(clipboard);
}

std::shared_ptr<Recognizer> Platform::recognizer()
{
    QMutexLocker locker(&services().recognizerLock);
    serviceOrDefault<Recognizer, OnDeviceRecognizer>(services().recognizer);
    // The copy is made before the locker unlocks, so a setRecognizer() on another thread cannot
    // change the slot halfway, and the caller's recognizer outlives its replacement.
    return services().recognizer;
}

void Platform::setRecognizer(std::shared_ptr<Recognizer> recognizer)
{
    QMutexLocker locker(&services().recognizerLock);
    services().recognizer = std::move(recognizer);
}

FilePanels& Platform::filePanels()
{
    return serviceOrDefault<FilePanels, SystemFilePanels>(services().filePanels);
}

void Platform::setFilePanels(std::shared_ptr<FilePanels> panels)
{
    services().filePanels = std::move(panels);
}

ScreenAccess& Platform::screenAccess()
{
    return serviceOrDefault<ScreenAccess, X11ScreenAccess>(services().screenAccess);
}

void Platform::setScreenAccess(std::shared_ptr<ScreenAccess> access)
{
    services().screenAccess = std::move(access);
}

Alerts& Platform::alerts()
{
    return serviceOrDefault<Alerts, MessageBoxAlerts>(services().alerts);
}

void Platform::setAlerts(std::shared_ptr<Alerts> alerts)
{
    services().alerts = std::move(alerts);
}

ColorPanel& Platform::colorPanel()
{
    return serviceOrDefault<ColorPanel, SystemColorPanel>(services().colorPanel);
}

void Platform::setColorPanel(std::shared_ptr<ColorPanel> panel)
{
    services().colorPanel = std::move(panel);
}

Desktop& Platform::desktop()
{
    return serviceOrDefault<Desktop, SystemDesktop>(services().desktop);
}

void Platform::setDesktop(std::shared_ptr<Desktop> desktop)
{
    services().desktop = std::move(desktop);
}

DesktopAppearance& Platform::desktopAppearance()
{
    return serviceOrDefault<DesktopAppearance, PortalDesktopAppearance>(services().desktopAppearance);
}

void Platform::setDesktopAppearance(std::shared_ptr<DesktopAppearance> appearance)
{
    services().desktopAppearance = std::move(appearance);
}

DisplayList& Platform::displayList()
{
    return serviceOrDefault<DisplayList, XcbDisplayList>(services().displayList);
}

void Platform::setDisplayList(std::shared_ptr<DisplayList> displays)
{
    services().displayList = std::move(displays);
}

WindowList& Platform::windowList()
{
    return serviceOrDefault<WindowList, XcbWindowList>(services().windowList);
}

void Platform::setWindowList(std::shared_ptr<WindowList> windows)
{
    services().windowList = std::move(windows);
}

ScreenGrabber& Platform::screenGrabber()
{
    return serviceOrDefault<ScreenGrabber, XcbScreenGrabber>(services().screenGrabber);
}

// composes() is not called here: installDefaults() calls it on a grabber set before, but one set
// afterwards goes without.
void Platform::setScreenGrabber(std::shared_ptr<ScreenGrabber> grabber)
{
    services().screenGrabber = std::move(grabber);
}

ScreenCursor& Platform::screenCursor()
{
    return serviceOrDefault<ScreenCursor, XcbScreenCursor>(services().screenCursor);
}

void Platform::setScreenCursor(std::shared_ptr<ScreenCursor> cursor)
{
    services().screenCursor = std::move(cursor);
}

PointerInput& Platform::pointerInput()
{
    return serviceOrDefault<PointerInput, X11PointerInput>(services().pointerInput);
}

void Platform::setPointerInput(std::shared_ptr<PointerInput> input)
{
    services().pointerInput = std::move(input);
}

// The default class is named here and in installDefaults(). Change both together, or which one
// gets built depends on which runs first.
ScrollPoster& Platform::scrollPoster()
{
    return serviceOrDefault<ScrollPoster, XTestScrollPoster>(services().scrollPoster);
}

void Platform::setScrollPoster(std::shared_ptr<ScrollPoster> poster)
{
    services().scrollPoster = std::move(poster);
}

} // namespace vesk
