#pragma once

#include "library/FileDescriptor.h"

#include <QString>

namespace vesk {

// Keeps one Vesk process per library folder: an exclusive lock on the folder itself, which the system lets go
// when the process ends however it ends. Held for as long as the object lives.
class LibraryLock {
public:
    enum class State { held, inUse, unavailable };

    // Creates the folder when it is missing and tries the lock once, without waiting.
    explicit LibraryLock(const QString& folder);

    // `inUse` when another process holds the lock; `unavailable` when the folder cannot be made, opened or
    // locked at all (the library's own load then says what is wrong with it).
    State state() const { return state_; }
    // Tries the lock once more while another process holds it; true once it is held.
    bool retry();
    // The sentence for a process that finds the library in use.
    QString inUseSentence() const;

private:
    QString folder_;
    FileDescriptor fd_{-1};
    State state_ = State::unavailable;
};

} // namespace vesk
