#pragma once

#include <cstddef>

namespace vesk {

// A System V shared memory segment mapped into this process, every page in place, for the X server to read
// pictures into. Making and mapping it needs no connection, so it can be made on any thread while the
// connection that reads into it is still being set up; a reader then only has its server attach it.
class XcbShmSegment {
public:
    // Throws PlatformError when the system gives no segment.
    explicit XcbShmSegment(size_t bytes);
    ~XcbShmSegment();
    XcbShmSegment(const XcbShmSegment&) = delete;
    XcbShmSegment& operator=(const XcbShmSegment&) = delete;

    int id() const { return id_; }
    void* memory() const { return memory_; }
    size_t size() const { return size_; }
    // Once the server has attached it: it goes away when both sides have let go, even after a crash.
    void markForRemoval();

private:
    int id_ = -1;
    void* memory_ = nullptr;
    size_t size_ = 0;
    bool removed_ = false;
};

} // namespace vesk
