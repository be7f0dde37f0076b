#pragma once

#include <leptonica/allheaders.h>

#include <memory>

namespace vesk {

// Destroys a Leptonica object through its own function, which takes the pointer's address.
template <typename T, void (*destroy)(T**)>
struct LeptonicaDestroy {
    void operator()(T* object) const { destroy(&object); }
};

using PixPointer = std::unique_ptr<Pix, LeptonicaDestroy<Pix, pixDestroy>>;
using BoxaPointer = std::unique_ptr<Boxa, LeptonicaDestroy<Boxa, boxaDestroy>>;
using PixaPointer = std::unique_ptr<Pixa, LeptonicaDestroy<Pixa, pixaDestroy>>;

} // namespace vesk
