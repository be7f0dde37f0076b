/*
 * Creates one QAction per command and puts the same actions into every menu bar it builds. A click
 * or a key goes through the action to AppDelegate::perform with the command's id, while an opening
 * menu asks AppDelegate::validate what to grey out. Actions have to be made before a menu names
 * them, because action() throws for an unknown id. The Pins menu stands apart: PinController fills
 * it.
 */
#include "app/MenuActions.h"

#include "app/AppDelegate.h"
#include "pins/PinController.h"
#include "ui/PlainText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vesk {

namespace {

QKeySequence ctrl(Qt::Key key, Qt::KeyboardModifiers extra = Qt::NoModifier)
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | extra, key));
}

} // namespace

// Entries without keys get an empty sequence, which means no shortcut. repeatCapture and
// restartRecord get no action here, so asking action() for either throws std::out_of_range.
MenuActions::MenuActions(AppDelegate& delegate)
    : delegate_(delegate)
{
    make(MenuAction::about, QStringLiteral("About Vesk"));
    make(MenuAction::showLibrary, QStringLiteral("Show Library"), ctrl(Qt::Key_L));
    make(MenuAction::showRecentCaptures, QStringLiteral("Recent Captures"), ctrl(Qt::Key_L, Qt::ShiftModifier));
    make(MenuAction::terminate, QStringLiteral("Quit Vesk"), ctrl(Qt::Key_Q));
    make(MenuAction::performClose, QStringLiteral("Close Window"), ctrl(Qt::Key_W));
    make(MenuAction::cut, QStringLiteral("Cut"), ctrl(Qt::Key_X));
    make(MenuAction::copy, QStringLiteral("Copy"), ctrl(Qt::Key_C));
    make(MenuAction::paste, QStringLiteral("Paste"), ctrl(Qt::Key_V));
    make(MenuAction::selectAll, QStringLiteral("Select All"), ctrl(Qt::Key_A));
    make(MenuAction::allInOneCapture, QStringLiteral("All-in-One Capture"), ctrl(Qt::Key_1));
    make(MenuAction::freezeArea, QStringLiteral("Freeze & Capture Area"));
    make(MenuAction::area, QStringLiteral("Capture Area"), ctrl(Qt::Key_4));
    make(MenuAction::windowCapture, QStringLiteral("Capture Window"), ctrl(Qt::Key_5));
    make(MenuAction::display, QStringLiteral("Capture Display"), ctrl(Qt::Key_3));
    make(MenuAction::ocr, QStringLiteral("Extract Text"), ctrl(Qt::Key_2));
    make(MenuAction::scrollCapture, QStringLiteral("Scrolling Capture"), ctrl(Qt::Key_6));
    make(MenuAction::horizontalScrollCapture, QStringLiteral("Horizontal Scrolling Capture"));
    make(MenuAction::importImage, QStringLiteral("Import Image…"), ctrl(Qt::Key_O));
    make(MenuAction::cancelFrozenCapture, QStringLiteral("Cancel Frozen Capture"));
    make(MenuAction::toggleRecord, QStringLiteral("Start / Stop Recording"));
    make(MenuAction::pauseRecord, QStringLiteral("Pause / Resume Recording"));
    make(MenuAction::recordWindow, QStringLiteral("Record Window…"));
    make(MenuAction::recordArea, QStringLiteral("Record Area…"));
    make(MenuAction::showBugReport, QStringLiteral("Report a Bug…"));
}

QAction* MenuActions::make(MenuAction id, const QString& title, const QKeySequence& keys)
{
    // The action belongs to this object and not to a menu: QMenu::addAction does not take
    // ownership, so closing a window and its bar leaves the action alive for the others.
    auto* action = new QAction(PlainText::label(title), this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
    // The id is captured by value because the parameter is gone when the action fires.
    connect(action, &QAction::triggered, this, [this, id] { delegate_.perform(id); });
    // emplace keeps the first action of an id. Making the same id twice would leave a second
    // action connected but out of the map.
    actions_.emplace(id, action);
    return action;
}

QMenu* MenuActions::addMenu(QMenuBar* bar, const QString& title, std::initializer_list<MenuAction> items)
{
    auto* menu = bar->addMenu(title);
    for (const auto id : items) menu->addAction(action(id));
    watch(menu);
    return menu;
}

void MenuActions::watch(QMenu* menu)
{
    // A menu knows only its QActions, so the id is found by comparing pointers. Separators match
    // nothing and are left as they are.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (auto* item : menu->actions()) {
            for (const auto& [id, action] : actions_) {
                if (action == item) action->setEnabled(delegate_.validate(id));
            }
        }
    });
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        // A disabled QAction ignores its shortcut too, and it is shared by all menu bars. Without
        // this, a Copy greyed out while Edit was open would keep Ctrl+C dead after the menu
        // closed, even once copying became possible.
        for (auto* item : menu->actions()) item->setEnabled(true);
    });
}

QMenuBar* MenuActions::buildMenuBar(QWidget* window)
{
    auto* bar = new QMenuBar(window);
    // X11 has no application menu, so its items get a menu named after the application.
    auto* application = addMenu(bar, QStringLiteral("Vesk"), {MenuAction::about});
    application->addSeparator();
    // These are added after addMenu has already called watch. That works because watch reads the
    // menu's actions at each opening and not when it is connected.
    for (const auto id : {MenuAction::showLibrary, MenuAction::showRecentCaptures, MenuAction::terminate}) {
        application->addAction(action(id));
    }
    addMenu(bar, QStringLiteral("File"), {MenuAction::performClose});
    addMenu(bar, QStringLiteral("Edit"), {MenuAction::cut, MenuAction::copy, MenuAction::paste, MenuAction::selectAll});
    addMenu(bar, QStringLiteral("Capture"),
            {MenuAction::allInOneCapture, MenuAction::freezeArea, MenuAction::area, MenuAction::windowCapture,
             MenuAction::display, MenuAction::ocr, MenuAction::scrollCapture, MenuAction::horizontalScrollCapture,
             MenuAction::importImage, MenuAction::cancelFrozenCapture});
    addMenu(bar, QStringLiteral("Recording"),
            {MenuAction::toggleRecord, MenuAction::pauseRecord, MenuAction::recordWindow, MenuAction::recordArea});
    addMenu(bar, QStringLiteral("Help"), {MenuAction::showBugReport});

    auto* pins = bar->addMenu(QStringLiteral("Pins"));
    auto& pinController = PinController::shared();
    // Filled once now and again before each opening, so populate has to cope with a menu that
    // already has entries. The menu is not passed to watch, as its entries are not in actions_.
    pinController.populate(pins);
    // The connection ends when either the menu or the controller is destroyed, so the captured
    // menu pointer is not used after its window is gone.
    connect(pins, &QMenu::aboutToShow, &pinController, [pins, &pinController] { pinController.populate(pins); });
    return bar;
}

} // namespace vesk
