#pragma once

#include <QImage>
#include <QWidget>

namespace vesk {

// The application logo as a picture that stretches to whatever frame its user gives it: drawn once at
// 128 points and scaled smoothly.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    static constexpr int drawnSize = 128;

    explicit BrandMark(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage logo_; // drawn for the current pixel density
};

} // namespace vesk
