#pragma once

#include "ui/CaptureAction.h"

#include <QWidget>

#include <map>

class QLabel;
class QPushButton;
class QToolButton;

namespace vesk {

class ShortcutButton;
class ShortcutManager;

// The Shortcuts page: one row per capture action with its title, a key recorder and a remove button,
// then the manager's message and "Restore defaults". Follows the manager's changes.
class ShortcutSettings : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutSettings(ShortcutManager& shortcuts, QWidget* parent = nullptr);

    ShortcutButton* recorder(CaptureAction action) const { return rows_.at(action).recorder; }
    QToolButton* removeButton(CaptureAction action) const { return rows_.at(action).remove; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* restoreButton() const { return restore_; }

private:
    struct Row {
        ShortcutButton* recorder;
        QToolButton* remove;
    };

    void refresh();

    ShortcutManager& shortcuts_;
    std::map<CaptureAction, Row> rows_;
    QLabel* message_;
    QPushButton* restore_;
};

} // namespace vesk
