#pragma once

#include <QMainWindow>

namespace vesk {

// A top-level window of Vesk. A close asks `prepareToClose()` first; when the window really closes it
// announces `willClose()`, which the window registry and the editor maps listen to.
class VeskWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    // Whether the window may close now; windows with unsaved work save or ask here.
    virtual bool prepareToClose() { return true; }

    // Gives the window a content area of the size, or as much of it as the screen's free area (without
    // panels) takes with the window's frame, and centres it there with its title bar on the screen. Content
    // whose minimum is larger than that scrolls.
    void centre(const QSize& contentSize);
    // Shows the window, raises it and makes it the active window; while a pop-up menu is open, once it closes.
    void bringToFront();

Q_SIGNALS:
    void willClose();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace vesk
