#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace vesk {

class AlertDismissal;

// One blocking question or notice. The safe choice comes first in `buttons`; an empty list shows the
// single default button.
struct Alert {
    QString message;
    QString informativeText;
    QStringList buttons;
    QImage icon;
    // Indexes into `buttons` of choices shown but not offered now.
    QList<int> disabledButtons;
    // Where a window kept above every other stands (global coordinates): the alert opens clear of it, so
    // that window never covers the alert's buttons; empty for none.
    QRect clearOf;
    // Closes the alert when its question no longer applies; none for an alert that waits for its answer.
    std::shared_ptr<AlertDismissal> dismissal;
};

} // namespace vesk
