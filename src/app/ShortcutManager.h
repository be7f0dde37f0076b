#pragma once

#include "app/CaptureAction.h"

#include <QKeySequence>
#include <QObject>

#include <map>

namespace vesk {

// The global capture shortcuts. For now it holds the default assignment and prints it; storing,
// registering and changing shortcuts come with the global shortcuts.
class ShortcutManager : public QObject {
    Q_OBJECT
public:
    ShortcutManager();

    static ShortcutManager& shared();

    std::map<CaptureAction, QKeySequence> values;

    void install();
    // The action's key combination as one text, or "—" when it has none.
    QString label(CaptureAction action) const;
};

} // namespace vesk
