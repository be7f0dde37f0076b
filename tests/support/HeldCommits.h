#pragma once

#include "library/LibraryStore.h"

#include <QSemaphore>

#include <atomic>
#include <memory>
#include <utility>

namespace vesk::test {

// Holds every commit of a store on the store's thread until released, so a test can act while a save is
// under way; released when it ends. The hold stays installed, open: the store's thread may be calling it
// (a capture's recognised text is committed late), and replacing it then would race with that call. It owns
// what it uses, so it outlives this object safely.
class HeldCommits {
public:
    explicit HeldCommits(LibraryStore& store)
    {
        store.checkpoint = [gate = gate_, held = held_](const LibraryStore::Step&) {
            ++*held;
            gate->acquire();
            gate->release();
        };
    }
    ~HeldCommits() { release(); }
    HeldCommits(const HeldCommits&) = delete;
    HeldCommits& operator=(const HeldCommits&) = delete;

    // Whether a commit has reached the store and waits.
    bool holding() const { return *held_ > 0; }

    void release()
    {
        if (!std::exchange(released_, true)) gate_->release();
    }

private:
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>(0);
    std::shared_ptr<std::atomic<int>> held_ = std::make_shared<std::atomic<int>>(0);
    bool released_ = false;
};

} // namespace vesk::test
