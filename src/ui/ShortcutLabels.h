#pragma once

#include "ui/CaptureAction.h"

#include <QObject>
#include <QString>

namespace vesk {

// The texts of the capture shortcuts, as views show them next to the actions they start. The shell's
// shortcut manager provides them; views above the shell read them through this.
class ShortcutLabels : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ShortcutLabels() override;

    // The combination as one text, or "—" when unassigned.
    virtual QString label(CaptureAction action) const = 0;

Q_SIGNALS:
    // Some combination was assigned, replaced or removed.
    void valuesChanged();
};

} // namespace vesk
