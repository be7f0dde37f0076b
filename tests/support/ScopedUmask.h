#pragma once

#include <QString>

#include <sys/stat.h>

namespace vesk::test {

// Sets the process's umask for the life of the object, as a user's shell would have set it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

    // The permission bits of the file, or -1 when it cannot be inspected.
    static int permissions(const QString& path);

private:
    mode_t previous_;
};

} // namespace vesk::test
