#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

namespace vesk {

class RefreshCoalescer;

// The frameless window of one pin: above other windows on every desktop, never taking focus from other
// applications when it appears. Unlocked it can be moved, resized with its proportions kept, and focused;
// locked, every click passes through it to the windows below. Frames are in Qt's screen space.
class PinPanel : public QWidget {
    Q_OBJECT
public:
    PinPanel();

    // Told the frame after the moves and resizes the user made, on a later turn of the event loop.
    std::function<void(const QRect&)> didMoveFrame;
    // Told that the user asked the window to close; the window itself stays.
    std::function<void()> onClose;
    // Offered every key first; true means handled.
    std::function<bool(const QKeyEvent&)> onKey;

    // Sets the frame and the lock; the same values again change no window setting.
    void apply(const QRect& frame, bool locked);
    // The view that fills the panel; the panel owns it.
    void setContent(QWidget* content);
    // Closes the window itself, without telling `onClose`, and deletes it later.
    void dispose();

    bool positionLocked() const { return positionLocked_; }
    bool configured() const { return configured_; }
    // The proportions user resizing keeps.
    QSize aspect() const { return aspect_; }
    // How many times the lock settings were applied to the window.
    int lockChanges() const { return lockChanges_; }

    static constexpr QSize minimum{120, 80};

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reportFrame();
    void tellFrame();

    bool positionLocked_ = false;
    bool configured_ = false;
    bool disposing_ = false;
    // Whether the window manager was told of the click-through since the window was last mapped.
    bool clickThroughAnnounced_ = false;
    // Whether the window is on the screen since it was last shown.
    bool exposed_ = false;
    // Whether the place Qt holds for the window is still to be checked with the window system since the
    // window came on the screen.
    bool placeUnchecked_ = false;
    // A key press whose shortcut override was already handled.
    bool keyHandled_ = false;
    int lockChanges_ = 0;
    QWidget* content_ = nullptr;
    RefreshCoalescer* frameReport_;
    QSize aspect_;
    QRect applied_;
};

} // namespace vesk
