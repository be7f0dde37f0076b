#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vesk::media {

class OutputFile;

// Puts what was written to an OutputFile on the disk on a thread of its own, so that the thread writing it never
// waits for the disk: a sync takes milliseconds to tens of them on a busy disk, and a recording asks for one with
// every fragment. Asks that come while a sync runs are met by one more sync once it ends. The file must outlive
// this.
class OutputFileSync {
public:
    explicit OutputFileSync(OutputFile& file);
    // Waits for a sync under way; what was asked after it is left to the file's own end (its commit syncs it).
    ~OutputFileSync();
    OutputFileSync(const OutputFileSync&) = delete;
    OutputFileSync& operator=(const OutputFileSync&) = delete;

    // Asks for everything written so far to go to the disk. Throws the PlatformError of an earlier sync that failed.
    void request();
    // Waits until what was asked has been synced, then ends the thread. Throws the PlatformError of a sync that
    // failed. The file may then be synced, moved or cut by its owner.
    void finish();

private:
    void run();
    void rethrowFailure();

    OutputFile& file_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool syncing_ = false;
    bool ending_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace vesk::media
