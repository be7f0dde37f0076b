#pragma once

#include <QWidget>

namespace vesk {

// A rounded plate (radius 9) in the hover colour behind the widgets laid out on it: the ground the editor
// puts under its option buttons and button groups.
class HoverPlate : public QWidget {
    Q_OBJECT
public:
    // `opacity` scales the hover colour's own opacity.
    explicit HoverPlate(QWidget* parent = nullptr, qreal opacity = 1);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal opacity_;
};

} // namespace vesk
