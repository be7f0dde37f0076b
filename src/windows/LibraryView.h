#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

namespace vesk {

class AppModel;
class ShortcutManager;

// The library window's content. For now it lists the captures by title above the status line; the grid,
// sidebar and settings come with the library window.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    LibraryView(AppModel& model, ShortcutManager& shortcuts, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& model_;
    ShortcutManager& shortcuts_;
    QListWidget* list_;
    QLabel* status_;
};

} // namespace vesk
