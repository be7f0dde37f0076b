#include "platform/Platform.h"

#include "platform/SystemClipboard.h"
#include "platform/SystemFilePanels.h"
#include "platform/SystemTrash.h"
#include "platform/X11ScreenAccess.h"
#include "platform/recognition/OnDeviceRecognizer.h"

#include <QMutex>

namespace vesk {

namespace {

struct Services {
    std::shared_ptr<Trash> trash;
    std::shared_ptr<FilePanels> filePanels;
    std::shared_ptr<ScreenAccess> screenAccess;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Recognizer> recognizer;
    QMutex recognizerLock;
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
    serviceOrDefault<FilePanels, SystemFilePanels>(services().filePanels);
    serviceOrDefault<ScreenAccess, X11ScreenAccess>(services().screenAccess);
    serviceOrDefault<Clipboard, SystemClipboard>(services().clipboard);
    recognizer();
}

Trash& Platform::trash()
{
    return serviceOrDefault<Trash, SystemTrash>(services().trash);
}

void Platform::setTrash(std::shared_ptr<Trash> trash)
{
    services().trash = std::move(trash);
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
    return services().recognizer;
}

void Platform::setRecognizer(std::shared_ptr<Recognizer> recognizer)
{
    QMutexLocker locker(&services().recognizerLock);
    services().recognizer = std::move(recognizer);
}

} // namespace vesk
