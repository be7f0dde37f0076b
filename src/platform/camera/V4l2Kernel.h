#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>

namespace vesk {

// The calls Video4Linux2 capture makes of the kernel, in errno style (−1 and errno on failure). Tests replace
// it to play devices that refuse access, are busy, or are metadata nodes.
class V4l2Kernel {
public:
    virtual ~V4l2Kernel() = default;

    // The capture nodes' paths ("/dev/videoN") in numeric order.
    virtual QStringList nodes() const;
    // The stable name udev gives the node (the link name in /dev/v4l/by-id), empty when there is none.
    virtual QString stableName(const QString& node) const;

    virtual int open(const QString& node);
    virtual int ioctl(int fd, unsigned long request, void* argument);
    virtual int close(int fd);
    virtual void* map(int fd, size_t length, long offset);
    virtual void unmap(void* address, size_t length);
    // Waits up to `milliseconds` for a picture; 1 when one is ready, 0 on time-out, −1 on failure.
    virtual int waitReadable(int fd, int milliseconds);
};

} // namespace vesk
