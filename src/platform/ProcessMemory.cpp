#include "platform/ProcessMemory.h"

#include <malloc.h>

namespace vesk {

void ProcessMemory::configure()
{
#ifdef __GLIBC__
    // A fixed threshold also turns off glibc's raising of it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Every thread of the encoders and the sound server would otherwise get an arena of its own, each
    // keeping what it once held; measured over five recordings, two arenas keep the idle memory flat.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void ProcessMemory::giveBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace vesk
