#pragma once

#include "platform/Trash.h"

namespace vesk {

// The freedesktop.org Trash of the user's session.
class SystemTrash : public Trash {
public:
    void moveToTrash(const QString& path) override;
};

} // namespace vesk
