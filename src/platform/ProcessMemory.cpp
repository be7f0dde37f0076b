#include "platform/ProcessMemory.h"

#include <malloc.h>

namespace vesk {

void ProcessMemory::configure()
{
#ifdef __GLIBC__
    // A fixed threshold also turns off glibc's raising of it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void ProcessMemory::giveBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace vesk
