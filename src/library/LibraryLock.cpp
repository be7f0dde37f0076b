/*
 * Locks the library folder through a descriptor opened on it; the constructor prepares that
 * descriptor and leaves the locking itself to retry.
 */
#include "library/LibraryLock.h"

#include "library/Files.h"

#include <QFile>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>

namespace vesk {

LibraryLock::LibraryLock(const QString& folder)
    : folder_(folder)
{
    try {
        Files::createPrivateDirectories(folder_);
    } catch (const std::exception&) {
        // The state stays unavailable, so later retries return false without touching the
        // descriptor.
        return;
    }
    // Not inherited by the programs Vesk starts: they would keep the library locked after Vesk ends.
    fd_.reset(::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd_.get() < 0) return;
    // Set before the first attempt because retry only tries the lock in this state.
    state_ = State::inUse;
    retry();
}

bool LibraryLock::retry()
{
    if (state_ != State::inUse) return state_ == State::held;
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
    } else if (errno != EWOULDBLOCK) {
        // Only EWOULDBLOCK means another holder; after any other error no further attempt is made.
        state_ = State::unavailable;
    }
    return state_ == State::held;
}

QString LibraryLock::inUseSentence() const
{
    return QStringLiteral("Another Vesk is already using the library at %1, so this one stops before it could change "
                          "that Vesk's saves. Use the Vesk that is open, or quit it and start Vesk again.")
        .arg(folder_);
}

} // namespace vesk
