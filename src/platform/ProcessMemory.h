#pragma once

namespace vesk {

// The heap of a process that handles many pictures of several megabytes (screen grabs, video frames). With
// glibc's defaults a freed picture raises the size above which blocks get memory of their own, so later
// pictures land in the heap arenas of the threads that made them, and what they leave is kept by the process.
class ProcessMemory {
public:
    // At start-up: large blocks always get memory of their own, which goes back to the system when freed, and
    // the threads share a few arenas.
    static void configure();
    // Gives the free memory of every heap arena back to the system; after a large job such as a recording.
    static void giveBack();
};

} // namespace vesk
