#pragma once

#include <QString>

namespace vesk {

// The desktop's Trash. Throws PlatformError when the item cannot be moved.
class Trash {
public:
    virtual ~Trash() = default;
    virtual void moveToTrash(const QString& path) = 0;
};

} // namespace vesk
