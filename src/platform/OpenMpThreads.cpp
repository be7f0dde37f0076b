#include "platform/OpenMpThreads.h"

#include <dlfcn.h>

namespace vesk {

namespace {

using SetLevels = void (*)(int);
using GetLevels = int (*)();

SetLevels setter()
{
    return reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
}

// Whether a parallel region started here gets a team of this thread alone.
bool teamOfOne(unsigned threads)
{
    static const auto maxLevels = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"));
    static const auto activeLevel = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_active_level"));
    return threads == 1 || (maxLevels && activeLevel && maxLevels() <= activeLevel());
}

// The sections of a parallel region this thread runs in place: the next to run and the last.
struct SectionsInPlace {
    bool running = false;
    unsigned next = 0;
    unsigned last = 0;
};

thread_local SectionsInPlace inPlace;

template <typename Function>
Function runtime(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

void OpenMpThreads::limitThisThread()
{
    if (const auto set = setter()) set(0);
}

OpenMpThreads::OpenMpThreads()
{
    const auto get = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"));
    const auto set = setter();
    if (!get || !set) return;
    previous_ = get();
    set(0);
}

OpenMpThreads::~OpenMpThreads()
{
    if (previous_ < 0) return;
    if (const auto set = setter()) set(previous_);
}

} // namespace vesk

// The runtime's entry points for `omp parallel sections`, taken before the runtime's own. Tesseract's network
// runs a parallel region of sections at every step of every line, tens of thousands a reading. With a team
// of one the runtime still ends each with a wake-up call to the kernel, about a tenth of the reading's time;
// here such a region's sections run in place, one after the other, as its one thread would run them.
extern "C" {

void GOMP_parallel_sections(void (*sections)(void*), void* data, unsigned threads, unsigned count, unsigned flags)
{
    const vesk::SectionsInPlace outer = vesk::inPlace;
    if (vesk::teamOfOne(threads)) {
        vesk::inPlace = {true, 1, count};
        sections(data);
    } else {
        using Start = void (*)(void (*)(void*), void*, unsigned, unsigned, unsigned);
        static const auto start = vesk::runtime<Start>("GOMP_parallel_sections");
        vesk::inPlace = {};
        start(sections, data, threads, count, flags);
    }
    vesk::inPlace = outer;
}

unsigned GOMP_sections_next()
{
    if (vesk::inPlace.running) return vesk::inPlace.next <= vesk::inPlace.last ? vesk::inPlace.next++ : 0;
    using Next = unsigned (*)();
    static const auto next = vesk::runtime<Next>("GOMP_sections_next");
    return next();
}

void GOMP_sections_end_nowait()
{
    if (vesk::inPlace.running) return;
    using End = void (*)();
    static const auto end = vesk::runtime<End>("GOMP_sections_end_nowait");
    end();
}

} // extern "C"
