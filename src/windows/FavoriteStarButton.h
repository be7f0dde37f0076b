#pragma once

#include <QAbstractButton>

namespace vesk {

// The favourite star over a capture card's preview: "star.fill" in yellow for a favourite, else "star" in
// white, on a dark circle 27 points across; fully opaque while the card is hovered or a favourite, else
// at 60 %.
class FavoriteStarButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int diameter = 27;

    explicit FavoriteStarButton(QWidget* parent = nullptr);

    void setState(bool favorite, bool hovered);
    bool favorite() const { return favorite_; }
    qreal shownOpacity() const { return favorite_ || hovered_ ? 1.0 : 0.6; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool favorite_ = false;
    bool hovered_ = false;
};

} // namespace vesk
