#pragma once

#include <QPushButton>

namespace vesk {

// The scrolling-capture row of the library sidebar. For now a plain row that starts a vertical scrolling
// capture; its menu of directions and modes comes with the scrolling capture itself.
class ScrollingCaptureButton : public QPushButton {
    Q_OBJECT
public:
    explicit ScrollingCaptureButton(QWidget* parent = nullptr);
};

} // namespace vesk
