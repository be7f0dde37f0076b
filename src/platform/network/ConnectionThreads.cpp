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
    bool closed = false;
};

// Never destroyed: a thread may still be started while the process exits.
Threads& threads()
{
    static Threads* const all = [] {
        auto* made = new Threads;
        qAddPostRoutine([] {
            CurlConnection::stopAll();
            std::list<Running> left;
            {
                const std::lock_guard locked(threads().lock);
                threads().closed = true;
                left.swap(threads().running);
            }
            for (Running& each : left) each.thread.join();
        });
        return made;
    }();
    return *all;
}

} // namespace

QFuture<void> ConnectionThreads::run(std::function<void()> work)
{
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    Threads& all = threads();
    std::unique_lock locked(all.lock);
    if (all.closed) {
        // Torn down already: done here, stopped at once.
        locked.unlock();
        work();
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
