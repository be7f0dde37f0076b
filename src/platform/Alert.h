#pragma once

#include <QImage>
#include <QList>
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
    // Indexes into `buttons` of choices shown but not offered now.
    QList<int> disabledButtons;
};

} // namespace vesk
