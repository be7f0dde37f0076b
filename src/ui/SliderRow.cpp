/*
 * Maps a range of doubles onto the whole positions of a QSlider and reports what the user does as
 * gestures. The slider counts steps from zero, and valueAt turns a position into a value. User
 * actions pass through edit, which stores the value, updates the text and emits it; values from
 * the owner enter through setValue, which emits nothing. value_ holds the exact value, which may
 * lie between two slider positions.
 */
#include "ui/SliderRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

// A step of zero or less becomes 1, because positions are found by dividing by it. A range of 0 to
// 10 in steps of 4 ends at position 2, the value 8. The 1e-9 absorbs rounding: 0.3 / 0.1 comes out
// just under 3 and would otherwise lose its last step.
SliderRow::SliderRow(const QString& title, double minimum, double maximum, double step, const QString& unit,
                     QWidget* parent)
    : QWidget(parent)
    , minimum_(minimum)
    , step_(step > 0 ? step : 1)
    , unit_(unit)
    , value_(minimum)
    , slider_(new QSlider(Qt::Horizontal, this))
    , valueLabel_(new QLabel(this))
{
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    auto* row = new QHBoxLayout;
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    row->addWidget(titleLabel);
    row->addStretch(1);
    valueLabel_->setTextFormat(Qt::PlainText);
    valueLabel_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(valueLabel_);
    if (title.isEmpty()) {
        titleLabel->hide();
        valueLabel_->hide();
    }
    layout->addLayout(row);
    layout->addWidget(slider_);

    // The last step that still lies in the range.
    slider_->setRange(0, int(std::floor((maximum - minimum) / step_ + 1e-9)));
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setAccessibleName(title);
    valueLabel_->setText(shownText(value_));

    connect(slider_, &QSlider::sliderPressed, this, &SliderRow::gestureBegan);
    connect(slider_, &QSlider::sliderReleased, this, &SliderRow::gestureEnded);
    // Only user actions report; the position is already moved when the action is announced.
    connect(slider_, &QSlider::actionTriggered, this, [this] {
        // During a drag sliderPressed has already opened the gesture and sliderReleased will close
        // it, so just the edit is reported here.
        if (slider_->isSliderDown()) {
            edit(slider_->sliderPosition());
            return;
        }
        // A key or wheel step is a gesture of its own; one at the end of the range changes nothing.
        if (valueAt(slider_->sliderPosition()) == value_) return;
        Q_EMIT gestureBegan();
        edit(slider_->sliderPosition());
        Q_EMIT gestureEnded();
    });
}

// setSliderDown(false) makes the slider emit sliderReleased, which is passed on as gestureEnded,
// so the owner sees the gesture closed.
void SliderRow::hideEvent(QHideEvent* event)
{
    // The release never comes once the panel is gone; a slider left down would swallow the next press.
    if (slider_->isSliderDown()) slider_->setSliderDown(false);
    QWidget::hideEvent(event);
}

double SliderRow::valueAt(int position) const
{
    return minimum_ + position * step_;
}

// Several drag events can fall on one position, so an unchanged value is dropped. The new value is
// stored before the signal, so a handler that reads value() gets it.
void SliderRow::edit(int position)
{
    const double value = valueAt(position);
    if (value == value_) return;
    value_ = value;
    valueLabel_->setText(shownText(value_));
    Q_EMIT valueEdited(value_);
}

void SliderRow::setValue(double value)
{
    value_ = value;
    valueLabel_->setText(shownText(value));
    const QSignalBlocker blocker(slider_);
    // With minimum 10 and step 5, the value 48 gives 7.6 and the handle goes to position 8, which
    // stands for 50, while the text still shows 48. Infinity and NaN have no position, so the
    // handle stays where it was.
    if (std::isfinite(value)) slider_->setValue(int(std::llround((std::clamp(value, valueAt(0), valueAt(slider_->maximum())) - minimum_) / step_)));
}

QString SliderRow::shownText(double value) const
{
    return format_ ? format_(value) : valueText(value, unit_);
}

void SliderRow::setValueFormat(std::function<QString(double)> format)
{
    format_ = std::move(format);
    valueLabel_->setText(shownText(value_));
}

QString SliderRow::valueText(double value, const QString& unit)
{
    // Turns 63.9 into 63 and -0.5 into 0; infinity and NaN show as 0. Casting a double outside the
    // range of long long is undefined, so values from 9.2e18 up or -9.2e18 down take the nearest
    // limit instead.
    const double whole = std::isfinite(value) ? std::trunc(value) : 0;
    const auto number = whole >= 9.2e18 ? std::numeric_limits<long long>::max()
        : whole <= -9.2e18              ? std::numeric_limits<long long>::min()
                                        : static_cast<long long>(whole);
    return QString::number(number) + QLatin1Char(' ') + unit;
}

} // namespace vesk
