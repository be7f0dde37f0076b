#pragma once

#include <QWidget>

class QPushButton;

namespace vesk {

class PullDownButton;

// The "Scrolling capture" row of the library sidebar: the row starts a vertical capture scrolled by hand,
// and the chevron beside it offers both directions, by hand or scrolled automatically. Starts go to the
// shared controller, which refuses them while something else captures.
class ScrollingCaptureButton : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingCaptureButton(QWidget* parent = nullptr);

    QPushButton* mainButton() const { return main_; }
    PullDownButton* options() const { return options_; }
    bool hovering() const { return hovering_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tint();

    QPushButton* main_;
    PullDownButton* options_;
    bool hovering_ = false;
};

} // namespace vesk
