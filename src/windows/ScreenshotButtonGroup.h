#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QPushButton;

namespace vesk {

class PullDownButton;
class ShortcutLabels;

// The header's Screenshot split button on its mint plate: the main button captures an area, the chevron
// beside it opens the menu of every screenshot kind with its shortcut text.
class ScreenshotButtonGroup : public QWidget {
    Q_OBJECT
public:
    explicit ScreenshotButtonGroup(ShortcutLabels& shortcuts, QWidget* parent = nullptr);

    // A menu item's text: the title, five spaces and the shortcut text.
    static QString menuItemText(const QString& title, const QString& keys);

    QPushButton* mainButton() const { return main_; }
    PullDownButton* options() const { return options_; }
    // The options menu's item whose text starts with the title; null when there is none.
    QAction* option(const QString& title) const;

    // Rebuilds the tooltip and the menu texts from the current shortcuts.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShortcutLabels& shortcuts_;
    QPushButton* main_;
    PullDownButton* options_;
};

} // namespace vesk
