#pragma once

#include <QColor>
#include <QProxyStyle>

class QAbstractButton;

namespace vesk {

// The all-in-one toolbar's confirm button: ink on mint (mint at 75% while pressed) when it can confirm, faint
// white on a faint white plate when it cannot; a rounded plate of radius 8 that is also the hit area.
class UnifiedCaptureConfirmStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Gives the button this look; the style lives as long as the button.
    static UnifiedCaptureConfirmStyle* apply(QAbstractButton* button);

    static QColor foreground(bool enabled);
    static QColor background(bool enabled, bool pressed);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    explicit UnifiedCaptureConfirmStyle(QAbstractButton* button);
};

} // namespace vesk
