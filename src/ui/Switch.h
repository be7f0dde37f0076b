#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace vesk {

// An on/off switch: a rounded track with a sliding knob, mint when on. A click flips it and emits
// `clicked(bool)`; `setChecked` from a refresh only shows the value.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QVariantAnimation* slide_;
    qreal position_ = 0; // 0 off, 1 on; between the two while sliding
};

} // namespace vesk
