#pragma once

#include "app/MenuAction.h"

#include <QKeySequence>
#include <QObject>

#include <map>

class QAction;
class QMenu;
class QMenuBar;

namespace vesk {

class AppDelegate;

// The actions of the main menu, created once and shared by the menu bar of every window, so their key
// combinations work in whichever Vesk window is active.
class MenuActions : public QObject {
    Q_OBJECT
public:
    explicit MenuActions(AppDelegate& delegate);

    QAction* action(MenuAction id) const { return actions_.at(id); }

    // A new menu bar for a window: the Vesk, File, Edit, Capture, Recording, Help and Pins menus.
    QMenuBar* buildMenuBar(QWidget* window);

private:
    QAction* make(MenuAction id, const QString& title, const QKeySequence& keys = {});
    QMenu* addMenu(QMenuBar* bar, const QString& title, std::initializer_list<MenuAction> items);
    // Shows the delegate's current answers while a menu is open; keys stay live in between because the
    // delegate checks every action again when it runs.
    void watch(QMenu* menu);

    AppDelegate& delegate_;
    std::map<MenuAction, QAction*> actions_;
};

} // namespace vesk
