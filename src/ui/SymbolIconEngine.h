#pragma once

#include <QIconEngine>

namespace vesk {

// Draws a symbol in the text colour of the application's palette, as template images are drawn: dark on a
// light look, light on a dark one, and dimmed when its control is disabled. The palette follows the
// interface appearance, so every symbol does too. A destructive symbol (a delete button's) is red instead.
class SymbolIconEngine : public QIconEngine {
public:
    enum class Tint { text, destructive };

    SymbolIconEngine(QIcon drawing, Tint tint);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QIconEngine* clone() const override;
    QString key() const override;

    // The colour the symbol takes in that mode.
    QColor colour(QIcon::Mode mode) const;

private:
    QIcon drawing_;
    Tint tint_;
};

} // namespace vesk
