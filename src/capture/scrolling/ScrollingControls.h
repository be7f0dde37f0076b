#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesk {

class ScrollingCapture;

// The content of the floating panel while a scrolling capture runs: the direction, the joined size, one
// line of guidance, and the buttons that pause, resume, retry, cancel or finish the capture. Shows the
// controller's published state and calls its operations; keeps no state of its own.
class ScrollingControls : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingControls(ScrollingCapture& model, QWidget* parent = nullptr);

    QLabel* symbolLabel() const { return symbol_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* statusLabel() const { return status_; }
    QWidget* buttonRow() const { return buttons_; }
    QPushButton* tryAutoScrollButton() const { return tryAutoScroll_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* autoScrollButton() const { return autoScroll_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* doneButton() const { return done_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    ScrollingCapture& model_;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* size_;
    QLabel* status_;
    QWidget* buttons_;
    QPushButton* tryAutoScroll_;
    QPushButton* retry_;
    QPushButton* pause_;
    QPushButton* autoScroll_;
    QPushButton* cancel_;
    QPushButton* done_;
};

} // namespace vesk
