/*
 * Keeps three things in step for each capture action: the map in memory, the stored JSON and the
 * hot keys registered with the system. The constructor loads and stores the map but registers
 * nothing; install() then registers it and forwards presses as queued signals. A change goes
 * through set(), which looks for a clash in the map, registers the new keys, then updates the map
 * and stores it. Key recording drops the registrations but leaves the map, from which they are
 * rebuilt.
 */
#include "app/ShortcutManager.h"

#include "library/Json.h"
#include "platform/input/InputEventClock.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"

#include <exception>
#include <limits>

namespace vesk {

namespace {

const QString shortcutsKey = QStringLiteral("captureShortcuts");
// Kept apart from the assignment: a user who removed the all-in-one shortcut has no entry for it,
// and without this flag it would come back at the next launch.
const QString introducedKey = QStringLiteral("allInOneShortcutIntroduced");

std::uint32_t unsignedAt(const Json::Sorted& object, const char* key)
{
    // Read as 64 bits and checked before narrowing: -1 would otherwise become 4294967295 and pass
    // as valid.
    const std::int64_t value = Json::integerAt(object, key);
    if (value < 0 || value > std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
        Json::throwWrongType(key, "a number from 0 to 4294967295");
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

ShortcutManager::ShortcutManager(UserDefaults& defaults, HotKeyRegistrar& registrar, QObject* parent)
    : ShortcutLabels(parent)
    , defaults_(defaults)
    , registrar_(registrar)
    , message_(QStringLiteral("Click a shortcut, then press your preferred keys. Use Ctrl, Super, or Alt."))
{
    std::optional<Map> stored;
    if (const auto data = defaults_.data(shortcutsKey)) stored = decode(*data);
    values_ = introducingAllInOne(stored.value_or(ShortcutManager::defaults()), defaults_.boolean(introducedKey));
    if (const auto failure = store(true)) message_ = *failure;
}

ShortcutManager& ShortcutManager::shared()
{
    static auto* instance = new ShortcutManager(UserDefaults::standard(), Platform::hotKeys());
    return *instance;
}

const ShortcutManager::Map& ShortcutManager::defaults()
{
    static const Map table = [] {
        const CaptureAction actions[] = {CaptureAction::area, CaptureAction::window, CaptureAction::display,
                                         CaptureAction::text, CaptureAction::record, CaptureAction::scroll,
                                         CaptureAction::allInOne};
        // The three arrays run in parallel, so a new action needs an entry at the same index in
        // each: index 4 is record, with key code 15 and label R.
        const std::uint32_t keyCodes[] = {21, 23, 20, 19, 15, 22, 18};
        const char* labels[] = {"4", "5", "3", "2", "R", "6", "1"};
        constexpr std::uint32_t mask = CaptureShortcut::control | CaptureShortcut::shift | CaptureShortcut::command;
        Map map;
        for (std::size_t index = 0; index < std::size(actions); ++index) {
            map[actions[index]] = CaptureShortcut{keyCodes[index], mask, QString::fromLatin1(labels[index])};
        }
        return map;
    }();
    return table;
}

ShortcutManager::Map ShortcutManager::introducingAllInOne(Map values, bool alreadyIntroduced)
{
    if (alreadyIntroduced || values.contains(CaptureAction::allInOne)) return values;
    const auto offered = defaults().find(CaptureAction::allInOne);
    if (offered == defaults().end()) return values;
    for (const auto& [action, shortcut] : values) {
        if (shortcut.sameKeys(offered->second)) return values;
    }
    values[CaptureAction::allInOne] = offered->second;
    return values;
}

QByteArray ShortcutManager::encode(const Map& values)
{
    Json::Ordered array = Json::Ordered::array();
    // Two array elements per action, in the map's key order, so two shortcuts make an array of
    // four. decode() relies on this pairing.
    for (const auto& [action, shortcut] : values) {
        array.push_back(Json::text(toText(action)));
        Json::Ordered object = Json::Ordered::object();
        object["keyCode"] = shortcut.keyCode;
        object["modifiers"] = shortcut.modifiers;
        object["key"] = Json::text(shortcut.key);
        array.push_back(std::move(object));
    }
    return Json::encode(std::move(array));
}

std::optional<ShortcutManager::Map> ShortcutManager::decode(const QByteArray& data)
{
    try {
        const Json::Sorted root = Json::parse(data, shortcutsKey);
        // Pairs need an even count, so three elements are refused. Reading is all or nothing: one
        // unknown action name or one number out of range discards the whole assignment, not just
        // its pair.
        if (!root.is_array() || root.size() % 2 != 0) return std::nullopt;
        Map map;
        for (std::size_t index = 0; index < root.size(); index += 2) {
            const auto action = captureActionFromText(Json::string(root[index], "action"));
            if (!action) return std::nullopt;
            const Json::Sorted& object = Json::object(root[index + 1], "shortcut");
            map[*action] = CaptureShortcut{unsignedAt(object, "keyCode"), unsignedAt(object, "modifiers"),
                                           Json::stringAt(object, "key")};
        }
        return map;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<CaptureShortcut> ShortcutManager::value(CaptureAction action) const
{
    const auto found = values_.find(action);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void ShortcutManager::install()
{
    if (!handlerInstalled_) {
        handlerInstalled_ = true;
        registrar_.install();
        // The action runs after the press has been handled, never inside it, at the moment of its own press: events
        // seen meanwhile (a busy main thread's next press) are later.
        connect(&registrar_, &HotKeyRegistrar::pressed, this, [this](std::uint32_t id) {
            QMetaObject::invokeMethod(
                this,
                [this, id, at = InputEventClock::requestTime()] {
                    // Stays in scope until the emit returns, so directly connected slots run
                    // within it. Its time was captured when the press arrived, not when this
                    // queued call runs.
                    const InputEventClock::Moment moment(at);
                    Q_EMIT shortcutPressed(int(id));
                },
                Qt::QueuedConnection);
        });
    }
    for (const CaptureAction action : allCaptureActions()) {
        const auto shortcut = value(action);
        if (!shortcut) continue;
        // A refusal leaves the action assigned but without a handle, and the loop goes on. Each
        // refusal replaces the message, so after two of them the later action is named.
        if (const auto handle = registerShortcut(action, *shortcut)) {
            references_[action] = *handle;
        } else {
            setMessage(title(action) + QStringLiteral("’s shortcut is in use by another app. Choose a different one."));
        }
    }
    // Comes last so that a general reason replaces a message about a single action.
    if (const auto reason = registrar_.unavailableReason()) setMessage(*reason);
}

bool ShortcutManager::set(CaptureAction action, const std::optional<CaptureShortcut>& shortcut)
{
    const auto current = value(action);
    const auto reference = references_.find(action);
    const bool registered = reference != references_.end();
    if (!shortcut) {
        if (!current && registered) return true;
        if (registered) {
            registrar_.unregisterHotKey(reference->second);
            references_.erase(reference);
        }
        values_.erase(action);
    } else {
        // Both conditions are needed: a combination that is assigned but not registered goes on
        // from here, so choosing the same keys again retries the registration.
        if (current == shortcut && registered) return true;
        // Looked up in Vesk's own map before the system is asked, so that the message can tell a
        // clash within Vesk from one with another app.
        for (const auto& [other, assigned] : values_) {
            if (other != action && assigned.sameKeys(*shortcut)) {
                setMessage(QStringLiteral("That shortcut already belongs to another Vesk action."));
                return false;
            }
        }
        // A new label for the keys already held needs no new registration (the system would refuse a
        // second one for the same keys).
        if (!(registered && current && current->sameKeys(*shortcut))) {
            // The new keys are taken before the old ones are released. In the other order a
            // refusal would leave the action without a hot key, and the message below would be
            // untrue.
            const auto handle = registerShortcut(action, *shortcut);
            if (!handle) {
                setMessage(QStringLiteral("That shortcut is in use by another app. Your previous shortcut still works."));
                return false;
            }
            if (registered) registrar_.unregisterHotKey(reference->second);
            references_[action] = *handle;
        }
        values_[action] = *shortcut;
    }
    // Listeners run here with the new value but still the old message; setMessage() signals
    // separately. A failed store does not undo the change in memory, and the result is still true.
    Q_EMIT valuesChanged();
    if (const auto failure = store()) {
        setMessage(*failure);
    } else if (shortcut) {
        setMessage(QStringLiteral("Shortcut saved. It works across your computer."));
    } else {
        setMessage(QStringLiteral("Shortcut removed. The action is still in the menu bar."));
    }
    return true;
}

void ShortcutManager::restoreDefaults()
{
    // Everything is released and cleared before the first set(), which refuses keys another action
    // holds: had the user given area's default keys to window, area could be turned down while
    // window still had them. Each set() stores and reports, so the last message stays.
    unregisterAll();
    values_.clear();
    Q_EMIT valuesChanged();
    for (const CaptureAction action : allCaptureActions()) {
        const auto found = defaults().find(action);
        set(action, found == defaults().end() ? std::nullopt : std::optional(found->second));
    }
}

QString ShortcutManager::label(CaptureAction action) const
{
    const auto shortcut = value(action);
    return shortcut ? shortcut->displayKeys().join(QLatin1Char('+')) : QStringLiteral("—");
}

void ShortcutManager::beginRecording()
{
    if (recordingKeys_) return;
    recordingKeys_ = true;
    // Only the registrations go; values_ stays as the source from which endRecording() takes them
    // back.
    unregisterAll();
}

void ShortcutManager::endRecording()
{
    if (!recordingKeys_) return;
    recordingKeys_ = false;
    for (const auto& [action, shortcut] : values_) {
        // set() may have registered a new combination during the recording. Registering it again
        // would ask for keys Vesk already holds, which the system refuses.
        if (references_.contains(action)) continue;
        if (const auto handle = registerShortcut(action, shortcut)) references_[action] = *handle;
    }
}

std::optional<HotKeyHandle> ShortcutManager::registerShortcut(CaptureAction action, const CaptureShortcut& shortcut)
{
    return registrar_.registerHotKey(shortcut.keyCode, shortcut.modifiers, std::uint32_t(hotKeyId(action)));
}

void ShortcutManager::unregisterAll()
{
    for (const auto& [action, handle] : references_) registrar_.unregisterHotKey(handle);
    references_.clear();
}

std::optional<QString> ShortcutManager::store(bool introduced)
{
    // The flag and the assignment go into one batch and one write. On failure the exception is
    // kept for storeFailure() and its text returned, while values_ and the hot keys stay as they
    // are.
    UserDefaults::Batch batch;
    if (introduced) batch.setBool(introducedKey, true);
    batch.setData(shortcutsKey, encode(values_));
    try {
        defaults_.write(batch);
        storeFailure_ = nullptr;
        return std::nullopt;
    } catch (const std::exception& error) {
        storeFailure_ = std::current_exception();
        return QString::fromUtf8(error.what());
    }
}

void ShortcutManager::setMessage(const QString& text)
{
    if (message_ == text) return;
    message_ = text;
    Q_EMIT messageChanged();
}

} // namespace vesk
