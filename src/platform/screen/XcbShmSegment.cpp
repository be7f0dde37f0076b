#include "platform/screen/XcbShmSegment.h"

#include "platform/PlatformError.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

namespace vesk {

XcbShmSegment::XcbShmSegment(size_t bytes)
{
    id_ = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id_ < 0) throw PlatformError::fromErrno(errno, QStringLiteral("create a shared memory segment for the screen"));
    void* memory = ::shmat(id_, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        const int err = errno;
        ::shmctl(id_, IPC_RMID, nullptr);
        throw PlatformError::fromErrno(err, QStringLiteral("map a shared memory segment for the screen"));
    }
    // Mapped in one go rather than a fault for each page at the first read, which on a virtual machine took
    // seconds for an 8K screen; page by page on kernels without it (before 5.14).
    if (::madvise(memory, bytes, MADV_POPULATE_WRITE) != 0) std::memset(memory, 0, bytes);
    memory_ = memory;
    size_ = bytes;
}

XcbShmSegment::~XcbShmSegment()
{
    markForRemoval();
    ::shmdt(memory_);
}

void XcbShmSegment::markForRemoval()
{
    if (std::exchange(removed_, true)) return;
    ::shmctl(id_, IPC_RMID, nullptr);
}

} // namespace vesk
