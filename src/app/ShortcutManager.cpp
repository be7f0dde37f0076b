#include "app/ShortcutManager.h"

namespace vesk {

namespace {

// Control-Shift-Command of the defaults is Super-Shift-Ctrl here.
QKeySequence defaultCombination(Qt::Key key)
{
    return QKeySequence(QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier, key));
}

} // namespace

ShortcutManager::ShortcutManager()
    : values{
          {CaptureAction::area, defaultCombination(Qt::Key_4)},
          {CaptureAction::window, defaultCombination(Qt::Key_5)},
          {CaptureAction::display, defaultCombination(Qt::Key_3)},
          {CaptureAction::text, defaultCombination(Qt::Key_2)},
          {CaptureAction::record, defaultCombination(Qt::Key_R)},
          {CaptureAction::scroll, defaultCombination(Qt::Key_6)},
          {CaptureAction::allInOne, defaultCombination(Qt::Key_1)},
      }
{
}

ShortcutManager& ShortcutManager::shared()
{
    static auto* instance = new ShortcutManager;
    return *instance;
}

void ShortcutManager::install()
{
    // Hot keys are not grabbed yet.
}

QString ShortcutManager::label(CaptureAction action) const
{
    const auto found = values.find(action);
    if (found == values.end()) return QStringLiteral("—");
    return found->second.toString(QKeySequence::NativeText);
}

} // namespace vesk
