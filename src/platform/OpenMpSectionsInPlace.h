#pragma once

namespace vesk {

// For the life of the object, a region of OpenMP parallel sections started on this thread that gets a team of
// this thread alone (see OpenMpThreads) runs its sections in place, one after the other, as that one thread
// would. The runtime ends every such region with a wake-up call to the kernel, cheap for one region; Tesseract's
// network starts tens of thousands a reading, one at every step of every line, about a tenth of the reading's
// time. Programs offer their own entry points for such regions to the libraries they load (CMakeLists.txt).
class OpenMpSectionsInPlace {
public:
    OpenMpSectionsInPlace();
    ~OpenMpSectionsInPlace();
    OpenMpSectionsInPlace(const OpenMpSectionsInPlace&) = delete;
    OpenMpSectionsInPlace& operator=(const OpenMpSectionsInPlace&) = delete;

private:
    bool previous_ = false;
};

} // namespace vesk
