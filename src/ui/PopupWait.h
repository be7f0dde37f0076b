#pragma once

#include <QObject>

#include <functional>

namespace vesk {

// Showing an ordinary window closes every open pop-up menu (Qt does so), the status menu among them, right under
// the user's pointer: the row about to be clicked is gone and the click lands on nothing. Windows that appear on
// their own, as a capture ends, wait for the menus to close.
class PopupWait {
public:
    // Runs the work now when no pop-up menu is open, else once none is, after the closing menu's chosen row has
    // run; dropped when the context goes first.
    static void then(QObject* context, std::function<void()> work);
};

} // namespace vesk
