/*
 * Checks the two ways a user commands pins without dragging them: the menus the controller fills
 * and the keys it handles. A menu entry carries its command as a string list, a verb followed by
 * the pin's id, which menuAction() carries out and validate() uses to tell whether the entry
 * applies. The menu tests turn a QMenu into plain title and enabled pairs and compare whole lists,
 * then trigger entries and look at the session. The key tests hand events straight to the
 * controller, with no window or focus involved.
 */
#include "PinActionsFixture.h"

#include "library/UuidText.h"
#include "platform/Platform.h"
#include "support/FakeDesktop.h"

#include <QKeyEvent>
#include <QMenu>

#include <memory>

namespace vesk {
namespace {

using PinMenus = test::PinActionsFixture;

// The defaulted comparison lets whole lists be compared in one expectation; PrintTo below makes a
// mismatch readable.
struct Item {
    QString title;
    bool enabled;
    bool operator==(const Item&) const = default;
};

QList<Item> items(const QMenu& menu)
{
    QList<Item> list;
    for (const QAction* action : menu.actions()) {
        // Qt writes a literal ampersand in a menu text as "&&", since a single one marks a
        // shortcut letter. It is undone here on a copy of the text, so the menu itself is not
        // altered.
        list.append({action->isSeparator() ? QStringLiteral("—") : action->text().replace(QStringLiteral("&&"), QStringLiteral("&")), action->isEnabled()});
    }
    return list;
}

// Returns null when no entry has the title. The callers use the result directly, so a title must
// match exactly, with a single "&".
QAction* find(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == title) return action;
    }
    return nullptr;
}

// GoogleTest finds this function by its argument type, so it has to stay in the same namespace as
// Item.
void PrintTo(const Item& item, std::ostream* out)
{
    *out << item.title.toStdString() << (item.enabled ? "" : " (disabled)");
}

TEST_F(PinMenus, ThePinsMenuWithoutPinsOffersOnlyWhatCanBeDone)
{
    QMenu menu;
    controller.populate(&menu);
    EXPECT_EQ(items(menu), (QList<Item>{{"Show all pins", false},
                                        {"Unlock all pins", false},
                                        {"Retry saving layout", false},
                                        {"Open saved pins folder", true},
                                        {"—", true},
                                        {"Pin a screenshot from its editor or Recent captures", false}}));
    controller.restore();
    // Filling the same menu again must replace its entries. If they were appended, index 2 would
    // still be the disabled one from the first round.
    controller.populate(&menu);
    EXPECT_TRUE(menu.actions()[2]->isEnabled()) << "saving may be retried once the layout was restored";

    // The fake desktop records the folder instead of opening a file manager. It is installed
    // through a static call, so it is taken out again at the end, before other tests run.
    auto desktop = std::make_shared<test::FakeDesktop>();
    Platform::setDesktop(desktop);
    menu.actions()[3]->trigger();
    EXPECT_EQ(desktop->openedFolders, QStringList{controller.store().directory});
    Platform::setDesktop(nullptr);
}

TEST_F(PinMenus, EachPinIsListedWithItsCommandsAndItsLock)
{
    const QUuid open = pin();
    const QUuid locked = pin();
    for (PinnedCapture& p : controller.state.session.pins) {
        // A character of several code points at the cut stays whole.
        if (p.id == locked) p.title = QString(59, QLatin1Char('L')) + QStringLiteral("👩‍💻") + QString(20, QLatin1Char('L'));
    }
    controller.setLocked(locked, true);

    QMenu menu;
    controller.populate(&menu);
    EXPECT_EQ(items(menu).mid(0, 5), (QList<Item>{{"Hide all pins", true},
                                                  {"Unlock all pins", true},
                                                  {"Retry saving layout", true},
                                                  {"Open saved pins folder", true},
                                                  {"—", true}}));
    // Five fixed entries come first, then one submenu per pin in the order they were pinned, hence
    // indexes 5 and 6.
    ASSERT_EQ(menu.actions().size(), 7);
    EXPECT_EQ(menu.actions()[5]->text(), "Pinned 1");
    EXPECT_EQ(menu.actions()[6]->text(), QString(59, QLatin1Char('L')) + QStringLiteral("👩‍💻 · Locked"));
    EXPECT_EQ(items(*menu.actions()[5]->menu()), (QList<Item>{{"Show pin", true},
                                                             {"Lock & click through", true},
                                                             {"Fit on display", true},
                                                             {"Close pin", true}}));
    QMenu* lockedMenu = menu.actions()[6]->menu();
    EXPECT_EQ(items(*lockedMenu), (QList<Item>{{"Show pin", true},
                                               {"Unlock pin", true},
                                               {"Fit on display", false},
                                               {"Close pin", true}}));
    // The entry that opens the submenu has no command of its own; the entries inside carry the
    // verb and the pin's id. The verb is "lock" even where the title says unlock.
    EXPECT_EQ(lockedMenu->menuAction()->data(), QVariant());
    EXPECT_EQ(find(*lockedMenu, "Unlock pin")->data(), QVariant(QStringList{"lock", uuidText(locked)}));

    // A marker text: if unlocking set a message, the marker would be gone.
    controller.state.message = QStringLiteral("before");
    find(*lockedMenu, "Unlock pin")->trigger();
    EXPECT_FALSE(record(locked).locked);
    EXPECT_EQ(controller.state.message, "before") << "unlocking sets no message";
    find(*menu.actions()[5]->menu(), "Lock & click through")->trigger();
    EXPECT_TRUE(record(open).locked);
    EXPECT_EQ(controller.state.message, PinController::lockedMessage);

    controller.hideAll();
    // The first entry's title depends on whether the pins are hidden when the menu is filled, so
    // it has to be filled again after hiding.
    controller.populate(&menu);
    EXPECT_EQ(menu.actions()[0]->text(), "Show all pins");
    menu.actions()[0]->trigger();
    EXPECT_FALSE(controller.allHidden());
}

TEST_F(PinMenus, APinsOwnMenuAndMalformedCommands)
{
    const QUuid id = pin();
    // The caller owns the returned menu, so it is held in a unique_ptr. An unknown id still gives
    // a menu, with the title but no entries.
    std::unique_ptr<QMenu> own(controller.menu(id));
    EXPECT_EQ(own->title(), "Pinned screenshot");
    EXPECT_EQ(items(*own), (QList<Item>{{"Lock & click through", true},
                                        {"Fit on display", true},
                                        {"Hide all pins", true},
                                        {"Close pin", true}}));
    std::unique_ptr<QMenu> gone(controller.menu(QUuid::createUuid()));
    EXPECT_EQ(gone->title(), "Pinned screenshot");
    EXPECT_TRUE(gone->actions().isEmpty());

    const PinSession before = controller.state.session;
    // In turn: a verb without an id, empty arguments, an empty list, a plain string instead of a
    // list, ids that cannot be parsed, and an unknown verb with a valid id. None may change the
    // session or crash.
    for (const QVariant& command : {QVariant(QStringList{"toggle"}), QVariant(QStringList{"toggle", "", ""}),
                                    QVariant(QStringList{}), QVariant(QStringLiteral("toggle")),
                                    QVariant(QStringList{"close", "not-an-id"}), QVariant(QStringList{"close", ""}),
                                    QVariant(QStringList{"explode", uuidText(id)})}) {
        controller.menuAction(command);
    }
    EXPECT_EQ(controller.state.session, before);
    EXPECT_TRUE(controller.validate(QVariant(QStringList{})));
    // A well-formed id that belongs to no pin is refused, whereas "bad" cannot be parsed and is
    // treated as no id at all.
    EXPECT_FALSE(controller.validate(QVariant(QStringList{"fit", uuidText(QUuid::createUuid())})));
    EXPECT_TRUE(controller.validate(QVariant(QStringList{"fit", "bad"}))) << "without an id: whether there are pins";

    controller.menuAction(QStringList{"close", uuidText(id)});
    EXPECT_FALSE(controller.record(id));
}

// Returns whether the controller took the key.
bool key(PinController& controller, const QUuid& id, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return controller.handleKey(QKeyEvent(QEvent::KeyPress, key, modifiers), id);
}

TEST_F(PinMenus, PinKeys)
{
    const QUuid id = pin({400, 200}, QRectF(500, 400, 200, 100));
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        QRectF frame;
    };
    // The cases build on each other, so their order matters. Arrows move by 1, or by 10 with
    // Shift, and Up raises y because stored frames count upward. Zooming multiplies by 1.1 about
    // the centre (609, 459): 220 x 110 starts at 609 - 110 = 499 and 459 - 55 = 404. The keypad
    // modifier is accepted with an arrow but not with Ctrl and minus.
    for (const Case& c : std::initializer_list<Case>{
             {Qt::Key_Left, Qt::NoModifier, true, {499, 400, 200, 100}},
             {Qt::Key_Right, Qt::ShiftModifier | Qt::KeypadModifier, true, {509, 400, 200, 100}},
             {Qt::Key_Up, Qt::ShiftModifier, true, {509, 410, 200, 100}},
             {Qt::Key_Down, Qt::NoModifier, true, {509, 409, 200, 100}},
             {Qt::Key_Left, Qt::AltModifier, false, {509, 409, 200, 100}},
             {Qt::Key_A, Qt::NoModifier, false, {509, 409, 200, 100}},
             {Qt::Key_Equal, Qt::ControlModifier, true, {499, 404, 220, 110}},
             {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, true, {488, 398.5, 242, 121}},
             {Qt::Key_Minus, Qt::ControlModifier, true, {499, 404, 220, 110}},
             {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, false, {499, 404, 220, 110}},
             {Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier, false, {499, 404, 220, 110}},
             {Qt::Key_Q, Qt::ControlModifier, false, {499, 404, 220, 110}},
             {Qt::Key_0, Qt::ControlModifier, true, PinPlacement::fit({400, 200}, {0, 0, 1440, 875})},
         }) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        EXPECT_EQ(key(controller, id, c.key, c.modifiers), c.handled);
        const QRectF frame = record(id).frame;
        // Compared with a tolerance, because 1.1 has no exact binary form and the error carries
        // over from step to step.
        EXPECT_NEAR(frame.x(), c.frame.x(), 1e-6);
        EXPECT_NEAR(frame.y(), c.frame.y(), 1e-6);
        EXPECT_NEAR(frame.width(), c.frame.width(), 1e-6);
        EXPECT_NEAR(frame.height(), c.frame.height(), 1e-6);
    }

    controller.setOpacity(id, 0.15);
    settle();
    writes = 0;
    // The key still counts as handled at the limit, though nothing changes. The opposite key then
    // adds 0.05.
    EXPECT_TRUE(key(controller, id, Qt::Key_BracketLeft, Qt::ControlModifier));
    settle();
    EXPECT_EQ(writes, 0) << "already at the lowest opacity";
    EXPECT_TRUE(key(controller, id, Qt::Key_BracketRight, Qt::ControlModifier));
    EXPECT_NEAR(record(id).opacity, 0.2, 1e-9);

    // Shift+Escape hides all the pins, while Escape with Ctrl or Meta is left unhandled.
    EXPECT_TRUE(key(controller, id, Qt::Key_Escape, Qt::ShiftModifier));
    EXPECT_TRUE(controller.state.session.hidden);
    EXPECT_FALSE(key(controller, id, Qt::Key_Left)) << "hidden pins take no keys";
    controller.showAll();
    EXPECT_FALSE(key(controller, id, Qt::Key_Escape, Qt::ControlModifier));
    EXPECT_FALSE(key(controller, id, Qt::Key_Escape, Qt::MetaModifier));

    EXPECT_TRUE(key(controller, id, Qt::Key_L, Qt::ControlModifier));
    EXPECT_TRUE(record(id).locked);
    EXPECT_EQ(controller.state.message, PinController::lockedMessage);
    const PinSession locked = controller.state.session;
    // These shortcuts act on an unlocked pin; here they must be passed on as unhandled, Ctrl+W
    // included, so a locked pin cannot be closed from the keyboard.
    for (int k : {Qt::Key_W, Qt::Key_Equal, Qt::Key_0}) EXPECT_FALSE(key(controller, id, k, Qt::ControlModifier));
    EXPECT_FALSE(key(controller, id, Qt::Key_Left));
    EXPECT_EQ(controller.state.session, locked) << "a locked pin takes no keys";

    // Unlocked through the controller, as the pin itself no longer answers to keys.
    controller.setLocked(id, false);
    EXPECT_TRUE(key(controller, id, Qt::Key_W, Qt::ControlModifier));
    EXPECT_FALSE(controller.record(id));
    EXPECT_FALSE(key(controller, id, Qt::Key_Left)) << "no such pin";
}

} // namespace
} // namespace vesk
