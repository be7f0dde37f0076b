#include "platform/Platform.h"

#include "platform/SystemTrash.h"
#include "platform/screen/XcbDisplayList.h"

namespace vesk {

namespace {

struct Services {
    std::shared_ptr<Trash> trash;
    std::shared_ptr<DisplayList> displayList;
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
    serviceOrDefault<DisplayList, XcbDisplayList>(services().displayList);
}

Trash& Platform::trash()
{
    return serviceOrDefault<Trash, SystemTrash>(services().trash);
}

void Platform::setTrash(std::shared_ptr<Trash> trash)
{
    services().trash = std::move(trash);
}

DisplayList& Platform::displayList()
{
    return serviceOrDefault<DisplayList, XcbDisplayList>(services().displayList);
}

void Platform::setDisplayList(std::shared_ptr<DisplayList> displays)
{
    services().displayList = std::move(displays);
}

} // namespace vesk
