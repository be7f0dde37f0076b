#pragma once

#include "ui/CaptureAction.h"
#include "ui/CaptureShortcut.h"

#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace vesk {

class ShortcutButton;
class ShortcutManager;

// The Shortcuts page: one row per capture action with its title, a key recorder and a remove button,
// then the manager's message and "Restore defaults". The answer to a change of a row shows under that row.
// Follows the manager's changes.
class ShortcutSettings : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutSettings(ShortcutManager& shortcuts, QWidget* parent = nullptr);

    ShortcutButton* recorder(CaptureAction action) const { return rows_.at(action).recorder; }
    QToolButton* removeButton(CaptureAction action) const { return rows_.at(action).remove; }
    QLabel* messageLabel() const { return message_; }
    QLabel* rowMessageLabel(CaptureAction action) const { return rows_.at(action).message; }
    QPushButton* restoreButton() const { return restore_; }

private:
    struct Row {
        ShortcutButton* recorder;
        QToolButton* remove;
        QLabel* message;
    };

    static QLabel* makeMessageLabel(QWidget* parent);
    void change(CaptureAction action, const std::optional<CaptureShortcut>& shortcut);
    void refresh();

    ShortcutManager& shortcuts_;
    std::map<CaptureAction, Row> rows_;
    // The row whose change the manager's message answers; none for messages of the whole page.
    std::optional<CaptureAction> messageRow_;
    QLabel* message_;
    QPushButton* restore_;
};

} // namespace vesk
