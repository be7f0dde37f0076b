#pragma once

class QMenu;

namespace vesk {

class AppDelegate;

namespace StatusMenu {

// Empties the status menu and fills it from the current state of the capture, recording and shortcut
// controllers; its rows send the delegate's menu actions.
void rebuild(QMenu* menu, AppDelegate& delegate);

} // namespace StatusMenu

} // namespace vesk
