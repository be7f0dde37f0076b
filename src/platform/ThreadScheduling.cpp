#include "platform/ThreadScheduling.h"

#include <cstdint>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesk {

namespace {

// The kernel's struct sched_attr as first published; glibc only wraps sched_setattr from 2.41 on, and the
// kernel's header clashes with glibc's.
struct Attributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

// Failures leave the thread as it was: this is a preference.
void setAttributes(Attributes& attributes)
{
    attributes.size = sizeof(attributes);
    ::syscall(SYS_sched_setattr, 0, &attributes, 0);
}

Attributes current()
{
    Attributes attributes{};
    if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof(attributes), 0) != 0) attributes = Attributes{};
    return attributes;
}

} // namespace

void ThreadScheduling::runAsBatchWork()
{
    Attributes attributes = current();
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) return;
    attributes.policy = SCHED_BATCH;
    setAttributes(attributes);
}

void ThreadScheduling::runWhenIdle()
{
    Attributes attributes = current();
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) return;
    attributes.policy = SCHED_IDLE;
    setAttributes(attributes);
}

void ThreadScheduling::wakePromptly(std::chrono::microseconds slice)
{
    Attributes attributes = current();
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) return;
    attributes.policy = SCHED_OTHER;
    attributes.runtime = std::uint64_t(std::chrono::nanoseconds(slice).count());
    setAttributes(attributes);
}

} // namespace vesk
