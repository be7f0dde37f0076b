#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QToolBar;
class QWidget;

namespace vesk {

class EditorDocument;

// The editor window's toolbar: Undo, Redo, Copy, Export and Done against the window's document, enabled by
// the document's state, and the "Vesk · W × H" line (X11 titles have no subtitle), refreshed in the turn
// after each document change.
class EditorWindowToolbar : public QObject {
    Q_OBJECT
public:
    // `resignFocus` ends typing in the window (an inline text edit commits) before each action.
    EditorWindowToolbar(std::shared_ptr<EditorDocument> document, QWidget* window, std::function<void()> resignFocus);

    QToolBar* toolbar() const { return toolbar_; }
    // The item of an identifier: "undo", "redo", "copy", "export" or "done".
    QAction* item(const QString& identifier) const;
    QLabel* subtitleLabel() const { return subtitle_; }

    // "Vesk · <width> × <height>" of the document's current base image.
    QString subtitle() const;

    void undoEdit();
    void redoEdit();
    // Puts the finished picture on the clipboard; nothing when it cannot be rendered.
    void copyImage();
    void exportImage();
    // Closes the window, which saves first.
    void finish();

    void refresh();

private:
    QAction* addItem(const QString& identifier, const QString& label, const QString& toolTip, const QString& symbol,
                     bool button, void (EditorWindowToolbar::*action)());

    QToolBar* toolbar_;
    std::shared_ptr<EditorDocument> document_;
    QPointer<QWidget> window_;
    std::function<void()> resignFocus_;
    QLabel* subtitle_;
    std::map<QString, QAction*> items_;
    bool refreshQueued_ = false;
};

} // namespace vesk
