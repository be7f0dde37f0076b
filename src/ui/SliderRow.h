#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace vesk {

// A labelled slider over a closed range with a step: the title and the value text ("64 px") above the
// slider. It reports every user edit between `gestureBegan` and `gestureEnded`: a drag is one gesture,
// and so is each key or wheel step, so an owner that takes an undo step at `gestureBegan` records one step
// per drag. A drag still under way when the row is hidden (its panel closed) ends there, once.
// `setValue` only shows the bound value and never reports. Without a title the row above the slider
// (title and value text) is left out, for an owner that names and shows the value itself.
class SliderRow : public QWidget {
    Q_OBJECT
public:
    SliderRow(const QString& title, double minimum, double maximum, double step, const QString& unit,
              QWidget* parent = nullptr);

    // Shows the value, snapped to the range and step on the slider; the text shows the value itself.
    void setValue(double value);
    double value() const { return value_; }

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return valueLabel_; }

    // The value without its fraction (toward zero), a blank and the unit.
    static QString valueText(double value, const QString& unit);
    // Shows values through this text instead (a quality as "90%").
    void setValueFormat(std::function<QString(double)> format);

Q_SIGNALS:
    void gestureBegan();
    void valueEdited(double value);
    void gestureEnded();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    double valueAt(int position) const;
    QString shownText(double value) const;
    void edit(int position);

    double minimum_;
    double step_;
    QString unit_;
    std::function<QString(double)> format_;
    double value_;
    QSlider* slider_;
    QLabel* valueLabel_;
};

} // namespace vesk
