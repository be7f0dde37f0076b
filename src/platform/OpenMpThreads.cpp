/*
 * Sets the calling thread's limit of active OpenMP levels to 0, for good or for an object's life,
 * and does nothing when the runtime's functions are not found.
 */
#include "platform/OpenMpThreads.h"

#include <dlfcn.h>

namespace vesk {

namespace {

using SetLevels = void (*)(int);
using GetLevels = int (*)();

SetLevels setter()
{
    return reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
}

} // namespace

void OpenMpThreads::limitThisThread()
{
    if (const auto set = setter()) set(0);
}

OpenMpThreads::OpenMpThreads()
{
    const auto get = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"));
    const auto set = setter();
    if (!get || !set) return;
    previous_ = get();
    set(0);
}

OpenMpThreads::~OpenMpThreads()
{
    // Still -1 when the constructor changed nothing.
    if (previous_ < 0) return;
    if (const auto set = setter()) set(previous_);
}

} // namespace vesk
