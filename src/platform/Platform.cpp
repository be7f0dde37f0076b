#include "platform/Platform.h"

#include "platform/SystemTrash.h"

namespace vesk {

namespace {

struct Services {
    std::shared_ptr<Trash> trash;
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
}

Trash& Platform::trash()
{
    return serviceOrDefault<Trash, SystemTrash>(services().trash);
}

void Platform::setTrash(std::shared_ptr<Trash> trash)
{
    services().trash = std::move(trash);
}

} // namespace vesk
