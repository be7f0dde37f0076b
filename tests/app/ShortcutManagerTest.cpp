// Global shortcut assignment: stored form, defaults, registration, refusals and key recording suspension.
#include "DefaultShortcutModifiers.h"
#include "app/ShortcutManager.h"
#include "platform/PlatformError.h"
#include "platform/input/InputEventClock.h"
#include "platform/UserDefaults.h"
#include "support/Eventually.h"
#include "support/FakeHotKeyRegistrar.h"
#include "support/SmallDisk.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

using namespace vesk;
using vesk::test::FakeHotKeyRegistrar;

namespace {


// The default argument gives the test combinations their usual modifiers, so a test passes a third
// argument only when it needs others. Key code 0 is an ordinary key here, the one labelled "A", so
// zero must not be read as "no key".
CaptureShortcut shortcut(std::uint32_t keyCode, const char* key, std::uint32_t modifiers = test::defaultModifiers)
{
    return CaptureShortcut{keyCode, modifiers, QString::fromUtf8(key)};
}

// Every test gets its own folder, and with it an empty defaults file, plus a fake registrar that
// stands for the desktop's hot keys. A test seeds the file or marks combinations as taken first,
// then calls make(), because the manager reads and stores its map while it is being built. Hot
// keys come later, with install(). The manager is declared last, so it is destroyed before the
// defaults and the registrar it was built on.
class ShortcutManagerTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("defaults.json")); }

    // Writes through a UserDefaults of its own that is gone before make() opens the file, so the
    // manager meets the values as a new launch would.
    void seed(const QByteArray& shortcuts, std::optional<bool> introduced = std::nullopt)
    {
        UserDefaults defaults(path());
        UserDefaults::Batch batch;
        batch.setData(QStringLiteral("captureShortcuts"), shortcuts);
        // Leaving the flag out differs from storing false: it stands for a file in which the flag
        // was never written.
        if (introduced) batch.setBool(QStringLiteral("allInOneShortcutIntroduced"), *introduced);
        defaults.write(batch);
    }

    // Acts as one launch on the current file. A second call destroys the manager of the first, so
    // a reference returned earlier must not be used after it; the registrar stays the same across
    // both.
    ShortcutManager& make()
    {
        defaults = std::make_unique<UserDefaults>(path());
        manager = std::make_unique<ShortcutManager>(*defaults, registrar);
        return *manager;
    }

    // What a fresh read of the file holds.
    std::optional<QByteArray> stored() const { return UserDefaults(path()).data(QStringLiteral("captureShortcuts")); }
    // Like stored(), this opens the file anew, so a value the manager holds only in memory does
    // not count.
    bool introduced() const { return UserDefaults(path()).boolean(QStringLiteral("allInOneShortcutIntroduced")); }

    QTemporaryDir folder;
    FakeHotKeyRegistrar registrar;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ShortcutManager> manager;
};

} // namespace

// Hot key ids run from 1 to 15, one for each action, which leaves 0 and 16 as the nearest values
// outside the range on either side.
TEST(CaptureActionTest, OrderNamesTitlesAndIds)
{
    EXPECT_EQ(allCaptureActions().size(), 15u);
    EXPECT_EQ(toText(CaptureAction::scrollHorizontal), "scrollHorizontal");
    EXPECT_EQ(captureActionFromText(QStringLiteral("allInOne")), CaptureAction::allInOne);
    // Names match by exact case. The stored form spells actions with these same names, so a
    // changed spelling would make saved shortcuts unreadable.
    EXPECT_EQ(captureActionFromText(QStringLiteral("AllInOne")), std::nullopt);
    EXPECT_EQ(title(CaptureAction::frozenArea), "Freeze & capture area");
    EXPECT_EQ(hotKeyId(CaptureAction::area), 1);
    EXPECT_EQ(hotKeyId(CaptureAction::allInOne), 15);
    EXPECT_EQ(captureActionForHotKeyId(7), CaptureAction::repeatArea);
    EXPECT_EQ(captureActionForHotKeyId(0), std::nullopt);
    EXPECT_EQ(captureActionForHotKeyId(16), std::nullopt);
}

TEST(ShortcutStoredFormTest, EncodesCompactPairsInMemberOrder)
{
    // The stored form is one flat array in which each action's name is followed by its
    // combination. 4864 is the sum of Ctrl 256, Shift 512 and Super 4096.
    const ShortcutManager::Map map{{CaptureAction::area, shortcut(21, "4")}, {CaptureAction::record, shortcut(15, "R")}};
    EXPECT_EQ(ShortcutManager::encode(map),
              R"(["area",{"keyCode":21,"modifiers":4864,"key":"4"},"record",{"keyCode":15,"modifiers":4864,"key":"R"}])");
    // The round trip takes the whole default map, so a name or key label that encode() writes and
    // decode() cannot read would show here.
    EXPECT_EQ(ShortcutManager::decode(ShortcutManager::encode(ShortcutManager::defaults())), ShortcutManager::defaults());
    // An empty map still has a stored form, which lets a launch tell "all removed" from "nothing
    // stored yet".
    EXPECT_EQ(ShortcutManager::encode({}), "[]");
}

TEST(ShortcutStoredFormTest, ReadsLeniently)
{
    // Any member order, other members ignored, whole numbers written as decimals, a later pair wins.
    const auto map = ShortcutManager::decode(
        R"(["text",{"key":"2","extra":true,"modifiers":4864.0,"keyCode":19},"text",{"keyCode":0,"modifiers":256,"key":"A"}])");
    // This has to stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(map);
    EXPECT_EQ(*map, (ShortcutManager::Map{{CaptureAction::text, shortcut(0, "A", 256)}}));
    // Not validated: a combination without Ctrl, Super or Alt reads as it is.
    EXPECT_TRUE(ShortcutManager::decode(R"(["area",{"keyCode":4294967295,"modifiers":0,"key":"x"}])"));
}

// One bad pair refuses the whole text; decode() returns no partial map. The manager answers such a
// refusal at launch with the defaults.
TEST(ShortcutStoredFormTest, RefusesAnythingElse)
{
    // Each text breaks one rule, such as a missing member, a wrong type, a fraction or a number
    // out of range. 4294967296 is 2^32, one more than the 4294967295 that the lenient test
    // accepts, so the two tests together fix the upper bound of a 32-bit key code.
    for (const char* text : {
             "", "not json", "{}", R"(["area"])", R"(["bogus",{"keyCode":1,"modifiers":0,"key":"x"}])",
             R"([1,{"keyCode":1,"modifiers":0,"key":"x"}])", R"(["area",{"modifiers":0,"key":"x"}])",
             R"(["area",{"keyCode":1,"key":"x"}])", R"(["area",{"keyCode":1,"modifiers":0}])",
             R"(["area",{"keyCode":-1,"modifiers":0,"key":"x"}])",
             R"(["area",{"keyCode":4294967296,"modifiers":0,"key":"x"}])",
             R"(["area",{"keyCode":1.5,"modifiers":0,"key":"x"}])", R"(["area",{"keyCode":"1","modifiers":0,"key":"x"}])",
             R"(["area",{"keyCode":1,"modifiers":0,"key":4}])", R"(["area",[21,4864,"4"]])"}) {
        EXPECT_EQ(ShortcutManager::decode(QByteArray(text)), std::nullopt) << text;
    }
}

TEST_F(ShortcutManagerTest, FirstLaunchAssignsAndStoresTheDefaults)
{
    auto& shortcuts = make();
    EXPECT_EQ(shortcuts.values(), ShortcutManager::defaults());
    // Only seven of the fifteen actions have a default combination; the others start unassigned.
    EXPECT_EQ(shortcuts.values().size(), 7u);
    EXPECT_EQ(shortcuts.value(CaptureAction::allInOne), shortcut(18, "1"));
    EXPECT_EQ(shortcuts.message(), "Click a shortcut, then press your preferred keys. Use Ctrl, Super, or Alt.");
    // Compared as bytes, so the file must hold exactly what encode() writes, not merely an equal
    // map.
    EXPECT_EQ(stored(), ShortcutManager::encode(ShortcutManager::defaults()));
    EXPECT_TRUE(introduced());
    EXPECT_EQ(registrar.count(), 0u) << "nothing is registered before install()";
}

// All-in-one is offered once to a user whose stored map lacks it, and only if its default keys are
// free. Whatever comes of the offer, the flag is true afterwards, so a later launch does not bring
// back a shortcut the user removed.
TEST_F(ShortcutManagerTest, StoredValuesAtLaunch)
{
    const QByteArray withoutAllInOne = R"(["area",{"keyCode":21,"modifiers":4864,"key":"4"}])";
    // Key code 18 with the default modifiers is all-in-one's own combination under another label.
    // Keys are compared by code and modifiers, so "!" against "1" still counts as in use and no
    // offer is made.
    const QByteArray usingItsKeys = R"(["text",{"keyCode":18,"modifiers":4864,"key":"!"}])";
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<bool> introduced;
        ShortcutManager::Map expected;
    };
    // An unreadable map gives the defaults, while a readable empty one is kept empty. The last two
    // cases are the unreadable ones: a name without its combination, and an action that does not
    // exist.
    const Case cases[] = {
        {"all-in-one offered", withoutAllInOne, std::nullopt,
         {{CaptureAction::area, shortcut(21, "4")}, {CaptureAction::allInOne, shortcut(18, "1")}}},
        {"offer made before", withoutAllInOne, true, {{CaptureAction::area, shortcut(21, "4")}}},
        {"its keys in use", usingItsKeys, false, {{CaptureAction::text, shortcut(18, "!")}}},
        {"all removed", "[]", true, {}},
        {"odd count", R"(["area"])", true, ShortcutManager::defaults()},
        {"unknown action", R"(["zoom",{"keyCode":1,"modifiers":256,"key":"S"}])", true, ShortcutManager::defaults()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file. Only the first omits the flag, and it runs before anything has
        // been written, so it must stay first to stand for a user who was never asked.
        seed(c.data, c.introduced);
        EXPECT_EQ(make().values(), c.expected);
        EXPECT_EQ(stored(), ShortcutManager::encode(c.expected)) << "written back at once";
        EXPECT_TRUE(introduced());
    }
}

TEST_F(ShortcutManagerTest, InstallRegistersAndDeliversPressesAfterTheHandler)
{
    auto& shortcuts = make();
    const QString before = shortcuts.message();
    shortcuts.install();
    EXPECT_EQ(registrar.installs, 1);
    EXPECT_EQ(registrar.count(), 7u);
    // The registrar holds each combination under its action's hot key id, here 1 for area and 15
    // for all-in-one. That id is what leads a press back to its action.
    EXPECT_EQ(registrar.idOf({21, test::defaultModifiers}), 1u);
    EXPECT_EQ(registrar.idOf({18, test::defaultModifiers}), 15u);
    EXPECT_EQ(shortcuts.message(), before);

    QSignalSpy spy(&shortcuts, &ShortcutManager::shortcutPressed);
    // The action asks when it was asked for: at its press, however late it runs.
    std::optional<std::chrono::nanoseconds> askedAt;
    QObject::connect(&shortcuts, &ShortcutManager::shortcutPressed, [&] { askedAt = InputEventClock::requestTime(); });
    const auto steadyNow = [] { return std::chrono::steady_clock::now().time_since_epoch(); };
    // The two clock readings enclose the press, so the time the action sees must lie between them.
    const auto asked = steadyNow();
    ASSERT_TRUE(registrar.press({18, test::defaultModifiers}));
    const auto pressed = steadyNow();
    // No event loop has run since the press, so a signal counted here would have been emitted from
    // inside the press handler.
    EXPECT_EQ(spy.count(), 0) << "the action must run after the press handler returned";
    // The pause separates the press from the moment the action runs. If requestTime() gave the
    // running time, it would be at least 50 ms past the second reading and the upper bound below
    // would fail.
    QThread::msleep(50);
    ASSERT_TRUE(test::eventually([&] { return !spy.isEmpty(); }));
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 15);
    ASSERT_TRUE(askedAt);
    EXPECT_GE(*askedAt, asked);
    EXPECT_LE(*askedAt, pressed);
    // Once the action has returned, the press time no longer applies and the clock gives a later
    // time again.
    EXPECT_GT(InputEventClock::requestTime(), pressed) << "only while the action runs";
}

TEST_F(ShortcutManagerTest, InstallReportsRefusals)
{
    // Two actions with one combination: the earlier one wins, the later is named in the message.
    seed(R"(["area",{"keyCode":21,"modifiers":4864,"key":"4"},"scroll",{"keyCode":21,"modifiers":4864,"key":"4"},)"
         R"("record",{"keyCode":15,"modifiers":4864,"key":"R"}])",
         true);
    // The fake refuses a combination listed here as if another client held it. It must be listed
    // before install(), which is when registration is tried.
    registrar.takenByOthers.insert({15, test::defaultModifiers});
    auto& shortcuts = make();
    shortcuts.install();
    EXPECT_EQ(registrar.idOf({21, test::defaultModifiers}), 1u);
    // Of three assigned combinations only area's is held: scroll's equals it, and record's belongs
    // to another client.
    EXPECT_EQ(registrar.count(), 1u);
    EXPECT_EQ(shortcuts.values().size(), 3u) << "refused combinations stay assigned";
    // Two combinations were refused but the message has room for one, and it names scroll rather
    // than record.
    EXPECT_EQ(shortcuts.message(), "Scrolling capture’s shortcut is in use by another app. Choose a different one.");
    EXPECT_EQ(shortcuts.label(CaptureAction::record), "Ctrl+Shift+Super+R");
}

TEST_F(ShortcutManagerTest, InstallWithoutX11SaysSo)
{
    // The registrar's own explanation is shown word for word, so it has to be a sentence fit for
    // the user.
    registrar.unavailable = QStringLiteral("Global shortcuts need an X11 session. The menu commands still work.");
    auto& shortcuts = make();
    shortcuts.install();
    EXPECT_EQ(shortcuts.message(), *registrar.unavailable);
}

TEST_F(ShortcutManagerTest, SetAssignsReplacesAndRefuses)
{
    auto& shortcuts = make();
    shortcuts.install();
    // Created after install(), so it counts only changes made through set().
    QSignalSpy changes(&shortcuts, &ShortcutManager::valuesChanged);

    // The combination it already has: nothing changes, not even the message.
    const QString before = shortcuts.message();
    // True means the action has the wanted combination, not that something was changed or stored.
    EXPECT_TRUE(shortcuts.set(CaptureAction::area, shortcut(21, "4")));
    EXPECT_EQ(shortcuts.message(), before);
    EXPECT_EQ(changes.count(), 0);

    // Another action's keys, even under another label.
    EXPECT_FALSE(shortcuts.set(CaptureAction::repeatArea, shortcut(21, "$")));
    EXPECT_EQ(shortcuts.message(), "That shortcut already belongs to another Vesk action.");
    EXPECT_FALSE(shortcuts.value(CaptureAction::repeatArea));

    // Held by another client: the previous combination keeps working.
    registrar.takenByOthers.insert({0, 256});
    EXPECT_FALSE(shortcuts.set(CaptureAction::area, shortcut(0, "A", 256)));
    EXPECT_EQ(shortcuts.message(), "That shortcut is in use by another app. Your previous shortcut still works.");
    // The refusal must leave both the map and the old registration as they were. Letting go of the
    // old keys before the new ones are granted would leave the action with none.
    EXPECT_EQ(shortcuts.value(CaptureAction::area), shortcut(21, "4"));
    EXPECT_TRUE(registrar.isRegistered({21, test::defaultModifiers}));
    EXPECT_EQ(changes.count(), 0);

    // Replaced: the new keys are held, the old ones released, the map stored.
    EXPECT_TRUE(shortcuts.set(CaptureAction::area, shortcut(12, "Q", 256 | 2048)));
    EXPECT_EQ(shortcuts.message(), "Shortcut saved. It works across your computer.");
    // The new keys are registered under the same id 1, so presses still reach area.
    EXPECT_EQ(registrar.idOf({12, 256 | 2048}), 1u);
    EXPECT_FALSE(registrar.isRegistered({21, test::defaultModifiers}));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(ShortcutManager::decode(*stored())->at(CaptureAction::area), shortcut(12, "Q", 256 | 2048));

    // Same keys under a new label: kept registered, label updated.
    EXPECT_TRUE(shortcuts.set(CaptureAction::area, shortcut(12, "q", 256 | 2048)));
    // The label is not part of what is registered. A change from "Q" to "q" must not be taken for
    // a conflict with the action's own keys.
    EXPECT_EQ(registrar.idOf({12, 256 | 2048}), 1u);
    EXPECT_EQ(shortcuts.value(CaptureAction::area)->key, "q");
}

TEST_F(ShortcutManagerTest, RemovingAShortcut)
{
    auto& shortcuts = make();
    shortcuts.install();
    EXPECT_TRUE(shortcuts.set(CaptureAction::record, std::nullopt));
    EXPECT_FALSE(registrar.isRegistered({15, test::defaultModifiers}));
    EXPECT_FALSE(shortcuts.value(CaptureAction::record));
    // A dash stands in for the text of an action without a combination.
    EXPECT_EQ(shortcuts.label(CaptureAction::record), "—");

    // An action that never had one: still true, stored again, with the removal message.
    seed("[]", true);
    // From here on the first manager is gone and only the new one may be used.
    auto& fresh = make();
    EXPECT_TRUE(fresh.set(CaptureAction::unlockPins, std::nullopt));
    EXPECT_EQ(fresh.message(), "Shortcut removed. The action is still in the menu bar.");
    EXPECT_EQ(stored(), "[]");
}

TEST_F(ShortcutManagerTest, RestoreDefaults)
{
    seed(R"(["repeatArea",{"keyCode":0,"modifiers":256,"key":"A"},"area",{"keyCode":12,"modifiers":256,"key":"Q"}])", true);
    // Key code 20 with the default modifiers is display's default, so exactly one default will be
    // refused.
    registrar.takenByOthers.insert({20, test::defaultModifiers});
    auto& shortcuts = make();
    shortcuts.install();
    shortcuts.restoreDefaults();

    // This differs from install(), which keeps a refused combination assigned: a default refused
    // while restoring is dropped from the map and from the file.
    auto expected = ShortcutManager::defaults();
    expected.erase(CaptureAction::display); // refused by another client: left unassigned
    EXPECT_EQ(shortcuts.values(), expected);
    // Seven defaults less the refused one leaves six. Neither old combination may remain,
    // including that of repeatArea, which has no default to replace it.
    EXPECT_EQ(registrar.count(), 6u);
    EXPECT_FALSE(registrar.isRegistered({0, 256}));
    EXPECT_FALSE(registrar.isRegistered({12, 256}));
    EXPECT_EQ(shortcuts.message(), "Shortcut saved. It works across your computer.");
    EXPECT_EQ(stored(), ShortcutManager::encode(expected));
}

TEST_F(ShortcutManagerTest, RecordingSuspendsEveryHotKey)
{
    auto& shortcuts = make();
    shortcuts.install();
    shortcuts.beginRecording();
    EXPECT_EQ(registrar.count(), 0u);
    EXPECT_EQ(shortcuts.values().size(), 7u) << "menus still show every combination";
    // A second begin is harmless and is not counted: the single endRecording() below brings the
    // hot keys back.
    shortcuts.beginRecording();

    // A combination set while recording is registered at once; the others come back at the end.
    EXPECT_TRUE(shortcuts.set(CaptureAction::area, shortcut(0, "A", 256)));
    EXPECT_EQ(registrar.count(), 1u);
    // Another client takes record's keys while they are let go, so registering them again at the
    // end will fail.
    registrar.takenByOthers.insert({15, test::defaultModifiers});
    const QString message = shortcuts.message();
    shortcuts.endRecording();
    // Seven actions are assigned, area now with Ctrl+A, and record is refused, which makes six.
    EXPECT_EQ(registrar.count(), 6u);
    EXPECT_EQ(shortcuts.message(), message) << "a refusal after recording is silent";
    EXPECT_TRUE(shortcuts.value(CaptureAction::record));

    // Ending twice must do nothing. The count of unregistrations shows it, because releasing and
    // registering everything again would also end at six.
    const int unregistrations = registrar.unregistrations;
    shortcuts.endRecording();
    EXPECT_EQ(registrar.unregistrations, unregistrations);
    EXPECT_EQ(registrar.count(), 6u);
}

// The start's own store tells whether the settings can be written at all, for the shell to say so at once.
TEST_F(ShortcutManagerTest, AStoreThatFailsKeepsItsReasonUntilOneSucceeds)
{
    {
        // The small disk is mounted over the test's own folder and lasts only for this block, so
        // the same path can be written again after it.
        const test::SmallDisk disk(folder.path(), "1m");
        if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
        ASSERT_TRUE(disk.makeReadOnly());
        // The disk must be read-only before this, because building the manager makes the first
        // store.
        ShortcutManager& shortcuts = make();
        // This must stop the test on failure: rethrowing a null exception pointer is undefined
        // behaviour.
        ASSERT_TRUE(shortcuts.storeFailure());
        try {
            std::rethrow_exception(shortcuts.storeFailure());
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.code(), std::error_code(EROFS, std::generic_category()));
        }
    }
    // Restoring the defaults stores the map again, now on a writable folder, and that success
    // clears the kept failure. The fixture's pointer is used because the local reference ended
    // with the block.
    manager->restoreDefaults();
    EXPECT_FALSE(manager->storeFailure());
}
