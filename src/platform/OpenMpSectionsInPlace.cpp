#include "platform/OpenMpSectionsInPlace.h"

#include <dlfcn.h>

namespace vesk {

namespace {

using GetLevels = int (*)();

// Whether this thread asked for regions of sections to run in place.
thread_local bool wanted = false;

// The sections of a region this thread runs in place: the next to run and the last.
struct Sections {
    bool running = false;
    unsigned next = 0;
    unsigned last = 0;
};

thread_local Sections inPlace;

// Whether a parallel region started here gets a team of this thread alone, as the runtime decides it.
bool teamOfOne(unsigned threads)
{
    static const auto maxLevels = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"));
    static const auto activeLevel = reinterpret_cast<GetLevels>(dlsym(RTLD_DEFAULT, "omp_get_active_level"));
    return threads == 1 || (maxLevels && activeLevel && maxLevels() <= activeLevel());
}

// The runtime's own entry point of that name.
template <typename Function>
Function runtime(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

OpenMpSectionsInPlace::OpenMpSectionsInPlace()
    : previous_(wanted)
{
    wanted = true;
}

OpenMpSectionsInPlace::~OpenMpSectionsInPlace()
{
    wanted = previous_;
}

} // namespace vesk

// The runtime's entry points for `omp parallel sections`, found before the runtime's own.
extern "C" {

void GOMP_parallel_sections(void (*sections)(void*), void* data, unsigned threads, unsigned count, unsigned flags)
{
    const vesk::Sections outer = vesk::inPlace;
    if (vesk::wanted && vesk::teamOfOne(threads)) {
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
