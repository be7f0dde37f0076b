/*
 * Wraps the Linux calls the camera code needs and finds the video nodes under /dev. Failed calls
 * report through their return value and errno, which callers must read before another call changes
 * it. ioctl() and waitReadable() repeat a call that a signal interrupted.
 */
#include "platform/camera/V4l2Kernel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vesk {

QStringList V4l2Kernel::nodes() const
{
    const QStringList names = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    std::vector<std::pair<int, QString>> numbered;
    for (const QString& name : names) {
        bool number = false;
        // Skips the five letters of "video"; a name without a plain number after them is left out.
        const int index = name.mid(5).toInt(&number);
        if (number) numbered.emplace_back(index, QStringLiteral("/dev/") + name);
    }
    // By number, video2 comes before video10, which text order would reverse. This order also
    // decides the default camera.
    std::sort(numbered.begin(), numbered.end());
    QStringList result;
    for (const auto& [index, path] : numbered) result << path;
    return result;
}

QString V4l2Kernel::stableName(const QString& node) const
{
    const QDir links(QStringLiteral("/dev/v4l/by-id"));
    for (const QFileInfo& link : links.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && QFileInfo(link.symLinkTarget()).absoluteFilePath() == node) return link.fileName();
    }
    return {};
}

int V4l2Kernel::open(const QString& node)
{
    return ::open(node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

int V4l2Kernel::ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

int V4l2Kernel::close(int fd)
{
    return ::close(fd);
}

void* V4l2Kernel::map(int fd, size_t length, long offset)
{
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    // MAP_FAILED is not a null pointer, so it is translated for callers that test for null.
    return address == MAP_FAILED ? nullptr : address;
}

void V4l2Kernel::unmap(void* address, size_t length)
{
    ::munmap(address, length);
}

int V4l2Kernel::waitReadable(int fd, int milliseconds)
{
    pollfd entry{fd, POLLIN, 0};
    int result;
    do {
        // After a signal the full time starts again, so a wait can last longer than asked.
        result = ::poll(&entry, 1, milliseconds);
    } while (result == -1 && errno == EINTR);
    // poll itself succeeded here, so errno is set by hand for run() to read. An error flag wins
    // even when a picture is readable.
    if (result > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        // A node that reports an error while streaming has lost its device.
        errno = (entry.revents & POLLERR) ? EIO : ENODEV;
        return -1;
    }
    return result;
}

} // namespace vesk
