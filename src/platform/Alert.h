#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace vesk {

// One blocking question or notice. The safe choice comes first in `buttons`; an empty list shows the
// single default button.
struct Alert {
    QString message;
    QString informativeText;
    QStringList buttons;
    QImage icon;
};

} // namespace vesk
