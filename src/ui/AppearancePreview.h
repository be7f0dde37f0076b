#pragma once

#include "ui/AppAppearance.h"

#include <QWidget>

namespace vesk {

// A miniature window drawn in the given appearance, whatever the current one; for `system` the light
// window with the right half of the dark one over it.
class AppearancePreview : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePreview(AppAppearance appearance, QWidget* parent = nullptr);

    AppAppearance appearance() const { return appearance_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawWindow(QPainter& painter, const QRectF& bounds, bool dark) const;

    AppAppearance appearance_;
};

} // namespace vesk
