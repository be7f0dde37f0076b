#pragma once

namespace vesk {

// Libraries built with OpenMP (Tesseract, libimagequant) spin their worker threads; on a busy machine
// that slows their work down tenfold or more, while one thread does it at a steady pace. OMP_* variables
// are read when the library loads, and some engines ask for thread counts explicitly, so the limit is
// "no active parallel level": every parallel region started on the thread runs on that thread.
// The runtime is looked up at run time, so nothing links OpenMP for this.
class OpenMpThreads {
public:
    // For the rest of this thread's life.
    static void limitThisThread();

    // For the life of the object, then the thread's previous setting again.
    OpenMpThreads();
    ~OpenMpThreads();
    OpenMpThreads(const OpenMpThreads&) = delete;
    OpenMpThreads& operator=(const OpenMpThreads&) = delete;

private:
    int previous_ = -1;
};

} // namespace vesk
