#pragma once

#include <QPointer>
#include <QSizeF>
#include <QUuid>
#include <QWidget>

class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace vesk {

class PinController;
class PinImageView;
class PlainLabel;
class PullDownButton;

// What fills a pin's panel: the image (or a placeholder when it cannot be shown), the pin's title at the
// top-left and a control bar at the bottom while the pin is unlocked. It follows the controller's state and
// holds the controller weakly: once the controller is gone every control does nothing.
class PinnedView : public QWidget {
    Q_OBJECT
public:
    PinnedView(PinController& controller, const QUuid& id, QWidget* parent = nullptr);

    // Which parts show at a size, for a locked pin and with a save error.
    struct Parts {
        bool chip = false;
        bool bar = false;
        bool badge = false;
        // The opacity symbol, slider and percent, and the smaller and larger buttons.
        bool sizing = false;
        // The more button shows the warning instead of the ellipsis.
        bool warningMenu = false;
    };
    static Parts parts(QSizeF size, bool locked, bool error);

    // Shows the controller's state again.
    void refresh();

    PinImageView* image() const { return image_; }
    QWidget* placeholder() const { return placeholder_; }
    PlainLabel* chip() const { return chip_; }
    QWidget* bar() const { return bar_; }
    QToolButton* badge() const { return badge_; }
    QSlider* slider() const { return slider_; }
    QLabel* percent() const { return percent_; }
    PullDownButton* more() const { return more_; }
    // The buttons of the bar by their symbol: "minus", "plus", "lock", "xmark".
    QToolButton* button(const QString& symbol) const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The bar shows while the pointer is over the pin, so it never hides part of the picture otherwise.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QToolButton* addButton(const QString& symbol, const QString& tip, const std::function<void(PinController&)>& action);
    void fillMore(QMenu* menu);
    void place();
    void restyle();

    QPointer<PinController> owner_;
    QUuid id_;
    PinImageView* image_;
    QWidget* placeholder_;
    PlainLabel* chip_;
    QWidget* bar_;
    QToolButton* badge_;
    QLabel* opacitySymbol_;
    QSlider* slider_;
    QLabel* percent_;
    PullDownButton* more_;
    QList<QToolButton*> buttons_;
    Parts parts_;
    bool pointerInside_ = false;
};

} // namespace vesk
