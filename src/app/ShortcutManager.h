#pragma once

#include "ui/CaptureAction.h"
#include "platform/hotkeys/HotKeyRegistrar.h"
#include "ui/CaptureShortcut.h"
#include "ui/ShortcutLabels.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <exception>
#include <optional>

namespace vesk {

class UserDefaults;

// Keeps the global shortcut of each capture action: stores the assignment in the user defaults, holds
// every assigned combination as a system-wide hot key, and announces each press with its hot-key id.
// Main thread only.
class ShortcutManager : public ShortcutLabels {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    using Map = std::map<CaptureAction, CaptureShortcut>;

    // Reads the stored assignment (the default table when there is none or it does not read), offers the
    // all-in-one default once, and stores the result. Registers nothing.
    ShortcutManager(UserDefaults& defaults, HotKeyRegistrar& registrar, QObject* parent = nullptr);

    // The process-wide manager over the standard user defaults and the platform's hot keys; never released.
    static ShortcutManager& shared();

    // Ctrl+Shift+Super with 4, 5, 3, 2, R, 6 and 1.
    static const Map& defaults();
    // Adds the all-in-one default to an older assignment, unless it was offered before, the action has a
    // combination, or another action uses the default's keys.
    static Map introducingAllInOne(Map values, bool alreadyIntroduced);

    // The stored form: a compact JSON array alternating an action's name and its shortcut object.
    static QByteArray encode(const Map& values);
    // None when the text is not that form; a later pair for the same action wins.
    static std::optional<Map> decode(const QByteArray& data);

    const Map& values() const { return values_; }
    std::optional<CaptureShortcut> value(CaptureAction action) const;
    const QString& message() const { return message_; }
    // Why the shortcuts could not be stored the last time; none once a store succeeded.
    std::exception_ptr storeFailure() const { return storeFailure_; }

    // Starts listening for presses and registers every assigned combination. Called once at launch.
    void install();
    // Assigns, replaces or (with none) removes an action's combination. True when that state holds
    // afterwards; false when it was refused, with the reason in message.
    bool set(CaptureAction action, const std::optional<CaptureShortcut>& shortcut);
    void restoreDefaults();
    // The combination as one text, or "—" when unassigned.
    QString label(CaptureAction action) const override;

    // Suspends every hot key while a key recorder listens, and takes them back afterwards.
    void beginRecording();
    void endRecording();

Q_SIGNALS:
    void messageChanged();
    // A hot key was pressed; emitted from the event loop after the press was handled.
    void shortcutPressed(int id);

private:
    std::optional<HotKeyHandle> registerShortcut(CaptureAction action, const CaptureShortcut& shortcut);
    void unregisterAll();
    // Writes values to the user defaults; the failure's sentence when it could not.
    std::optional<QString> store(bool introduced = false);
    void setMessage(const QString& text);

    UserDefaults& defaults_;
    HotKeyRegistrar& registrar_;
    Map values_;
    QString message_;
    std::exception_ptr storeFailure_;
    std::map<CaptureAction, HotKeyHandle> references_;
    bool handlerInstalled_ = false;
    bool recordingKeys_ = false;
};

} // namespace vesk
