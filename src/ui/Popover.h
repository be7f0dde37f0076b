#pragma once

#include <QFrame>
#include <QPointer>

namespace vesk {

// A floating panel under an anchor button that closes on a click outside it or on Escape. The click that
// closes it is not replayed to the widget under the pointer, so a click on the anchor while the panel is
// open closes it and does not open it again. The anchor is told when the pointer left it meanwhile, so it
// does not stay highlighted.
class Popover : public QFrame {
    Q_OBJECT
public:
    explicit Popover(QWidget* parent = nullptr);

    // Closes the panel when it is open, else shows it under the anchor.
    void toggle(QWidget* anchor);
    // Shows the panel under the anchor's bottom-left corner, kept on the anchor's screen.
    void showBelow(QWidget* anchor);

Q_SIGNALS:
    // The panel closed, however that happened.
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> anchor_;
};

} // namespace vesk
