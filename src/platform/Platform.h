#pragma once

#include <memory>

namespace vesk {

class DisplayList;
class Trash;

// Hands the platform services to the code that needs them. Filled at start-up; tests install fakes.
class Platform {
public:
    static void installDefaults();

    static Trash& trash();
    static void setTrash(std::shared_ptr<Trash> trash);

    static DisplayList& displayList();
    static void setDisplayList(std::shared_ptr<DisplayList> displays);
};

} // namespace vesk
