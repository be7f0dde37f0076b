/*
 * One worker thread turns requests into syncWritten() calls; flags under lock_ carry the state,
 * and changed_ wakes both sides. The first failure ends the syncing and is kept, so request() and
 * finish() rethrow it.
 */
#include "platform/media/OutputFileSync.h"

#include "platform/media/OutputFile.h"

namespace vesk::media {

// thread_ is declared last, so run() starts with the other members already built.
OutputFileSync::OutputFileSync(OutputFile& file)
    : file_(file)
    , thread_([this] { run(); })
{
}

OutputFileSync::~OutputFileSync()
{
    {
        std::lock_guard guard(lock_);
        ending_ = true;
        asked_ = false;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void OutputFileSync::request()
{
    {
        std::lock_guard guard(lock_);
        rethrowFailure();
        asked_ = true;
    }
    changed_.notify_all();
}

void OutputFileSync::finish()
{
    {
        std::unique_lock guard(lock_);
        // After a failure the worker leaves asked_ as it is, so waiting for that flag alone could
        // hang.
        changed_.wait(guard, [this] { return (!asked_ && !syncing_) || failure_; });
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard guard(lock_);
    rethrowFailure();
}

void OutputFileSync::rethrowFailure()
{
    if (failure_) std::rethrow_exception(failure_);
}

void OutputFileSync::run()
{
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return asked_ || ending_; });
        if (!asked_ || failure_) break;
        // Cleared before unlocking, so a request made during the sync sets it again and brings one
        // more.
        asked_ = false;
        syncing_ = true;
        guard.unlock();
        std::exception_ptr failure;
        try {
            file_.syncWritten();
        } catch (...) {
            failure = std::current_exception();
        }
        guard.lock();
        syncing_ = false;
        failure_ = failure;
        changed_.notify_all();
    }
}

} // namespace vesk::media
