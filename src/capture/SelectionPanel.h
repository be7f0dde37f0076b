#pragma once

#include <QTimer>
#include <QWidget>

namespace vesk {

// A borderless window over one whole display, above everything else and outside the window manager's
// control, that hosts one selection view. Such a window gets no keyboard focus from a window manager, so
// the panel under the pointer takes the keyboard itself and gives it back when asked or destroyed.
class SelectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit SelectionPanel(const QString& title);
    ~SelectionPanel() override;

    // The content fills the panel.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Activates the panel and grabs the keyboard, retrying briefly while the window is not yet viewable. The
    // panel that held the keyboard before no longer does, and has nothing to give back.
    void takeKeyboard();
    void returnKeyboard();
    bool holdsKeyboard() const { return holdsKeyboard_; }

Q_SIGNALS:
    void pointerEntered();

protected:
    void enterEvent(QEnterEvent* event) override;

private:
    void tryGrab();

    QWidget* content_ = nullptr;
    QTimer grabRetry_;
    int grabAttempts_ = 0;
    bool wantsKeyboard_ = false;
    bool holdsKeyboard_ = false;
};

} // namespace vesk
