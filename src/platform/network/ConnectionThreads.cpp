#include "platform/network/ConnectionThreads.h"

#include "platform/network/CurlConnection.h"

#include <QCoreApplication>
#include <QPromise>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace vesk {
namespace {

struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

struct Threads {
    std::mutex lock;
    std::list<Running> running;
    // No application runs: nothing is started.
    bool closed = true;
};

// Never destroyed: a request may still be made while the process exits.
Threads& threads()
{
    static auto* const all = new Threads;
    return *all;
}

void close()
{
    CurlConnection::stopAll(true);
    std::list<Running> left;
    {
        const std::lock_guard locked(threads().lock);
        threads().closed = true;
        left.swap(threads().running);
    }
    for (Running& each : left) each.thread.join();
}

// Each application that starts opens them again, and its teardown closes them.
void open()
{
    {
        const std::lock_guard locked(threads().lock);
        threads().closed = false;
    }
    CurlConnection::stopAll(false);
    qAddPostRoutine(close);
}

} // namespace

QFuture<void> ConnectionThreads::run(std::function<void()> work)
{
    // Runs `open` at once when an application is up, and again for every application made later.
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPreRoutine(open); });

    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    Threads& all = threads();
    std::unique_lock locked(all.lock);
    if (all.closed) {
        // No application, or one torn down already: the work is not done, here or anywhere.
        locked.unlock();
        promise.finish();
        return future;
    }
    // Those that have ended are joined as new ones start, so finished threads do not pile up.
    for (auto it = all.running.begin(); it != all.running.end();) {
        if (!it->done->load()) {
            ++it;
            continue;
        }
        it->thread.join();
        it = all.running.erase(it);
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    all.running.push_back({std::thread([work = std::move(work), promise = std::move(promise), done]() mutable {
                               work();
                               promise.finish();
                               done->store(true);
                           }),
                           done});
    return future;
}

} // namespace vesk
