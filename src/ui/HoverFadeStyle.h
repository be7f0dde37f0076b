#pragma once

#include <QProxyStyle>

class QAbstractButton;
class QVariantAnimation;

namespace vesk {

// The look of one button on Fusion that follows its hovering with a 0.12 s fade, or at once when the user
// asked for less motion. The button owns the style once it is attached.
class HoverFadeStyle : public QProxyStyle {
    Q_OBJECT
public:
    bool hovering() const { return hovering_; }
    // 0 at rest, 1 hovered; between the two while fading.
    qreal hoverAmount() const { return hoverAmount_; }

protected:
    explicit HoverFadeStyle(QAbstractButton* button);
    // Gives the button this style and lets it watch the pointer.
    void attach();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QAbstractButton* const button_;

private:
    bool hovering_ = false;
    qreal hoverAmount_ = 0;
    QVariantAnimation* fade_;
};

} // namespace vesk
