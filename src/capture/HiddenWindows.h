#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <utility>

namespace vesk {

// Vesk's own ordinary windows, taken off the screen around a capture (X11 grabs show them) and put back
// without taking the keyboard. Whatever is still hidden comes back when the object goes away. The status
// icon embedded in a tray is never taken off.
class HiddenWindows {
public:
    HiddenWindows() = default;
    // Starts with windows another capture path already hid; they come back with the others.
    explicit HiddenWindows(QList<QPointer<QWidget>> inherited)
        : windows_(std::move(inherited))
    {
    }
    HiddenWindows(const HiddenWindows&) = delete;
    HiddenWindows& operator=(const HiddenWindows&) = delete;
    ~HiddenWindows() { restore(); }

    enum class Level { normal, every };

    // Hides every visible top-level window at the normal level: not a panel, tool, pop-up or a window
    // kept above the others; with `every`, those too. Remembers them in stacking order, after the windows
    // already remembered, and hides those too.
    void hide(Level level = Level::normal);
    // Hides every visible top-level window, at any level, whose frame meets the region (global points),
    // remembering it after the windows already remembered.
    void hideOver(const QRectF& region);
    // Remembers a window someone else already took off the screen, so it comes back with the others.
    void adopt(QWidget* window);
    // Shows the hidden windows again (not activated) and forgets them; while a pop-up menu is open, once it closes.
    void restore();
    // Hands the hidden windows to another capture path, which shows them when it ends.
    QList<QPointer<QWidget>> release();

    const QList<QPointer<QWidget>>& windows() const { return windows_; }

private:
    // Takes over the windows an earlier capture has yet to bring back, so they stay off this capture's screen.
    void adoptAwaiting();

    QList<QPointer<QWidget>> windows_;
};

} // namespace vesk
