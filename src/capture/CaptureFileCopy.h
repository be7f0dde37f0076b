#pragma once

#include <QUrl>

#include <functional>

namespace vesk {

// Saves a copy of a capture's library file at a place the user chose, outside the library.
class CaptureFileCopy {
public:
    // Refuses (VeskError "Choose a location outside Vesk’s library to save a copy.") a destination in the
    // library or equal to the source, and a source or destination that is not a local file; a source that
    // is no longer a regular file gives "The saved capture is no longer available.". The copy goes to a
    // hidden ".vesk-save-<UUID>" file in the destination's folder and is renamed over the destination, so
    // an existing file there is wholly replaced or left as it was; the temporary file never outlives the
    // call. `isCancelled` is asked before and after the copy (then CancellationError). May run off the
    // main thread. File-system failures are thrown as PlatformError.
    static void write(const QUrl& source, const QUrl& destination, const QUrl& library,
                      const std::function<bool()>& isCancelled = {});
};

} // namespace vesk
