#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vesk {

// Shows where the keyboard focus is: a control the keyboard reaches is scrolled into view, and one that does
// not draw its own ring (Qt's fields, lists, tool buttons and Vesk's custom controls alike) gets the ring of
// `FocusRing` along the inside of its part in view, drawn over it in its window. One per application,
// moved to each focused control.
class FocusIndicator : public QWidget {
    Q_OBJECT
public:
    // Starts following the application's focus; installing twice changes nothing.
    static void install();
    // Shows or hides the ring for the control that has the focus now: for a Tab that left the focus where it
    // was (the only stop of its window), which tells no focus change.
    static void showFocusOf(QWidget* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusIndicator(QWidget* window);
    // Follows this control, or nothing.
    void follow(QWidget* control);
    // Over the part of the control in view, above its siblings; hidden when none of it is.
    void place();

    QPointer<QWidget> control_;
    // The control and its parents up to the window: any of them moving or hiding moves the ring.
    QList<QPointer<QWidget>> watched_;
};

} // namespace vesk
