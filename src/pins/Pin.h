#pragma once

#include <QString>
#include <QUuid>

namespace vesk {

// One pinned screenshot of the layout.
struct Pin {
    QUuid id;
    QString title;
    bool hidden = false;
    bool locked = false;
};

} // namespace vesk
