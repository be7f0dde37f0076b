#pragma once

#include <QLineEdit>

#include <optional>

class QLocale;

namespace vesk {

// A text field for a whole or decimal number in a closed range. It commits on Return or when the focus
// leaves it after an edit. Text is read wide (64-bit whole numbers, doubles) and checked against the
// range before anything narrows it, so "4294967297" for a size is refused, never taken as 1; input out of
// range or not a number is refused with a sentence and the shown value comes back. Nothing is clamped.
class NumberField : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { integer, decimal };

    struct Reading {
        std::optional<double> value;
        QString refusal; // the sentence when there is no value
    };

    NumberField(Kind kind, double minimum, double maximum, QWidget* parent = nullptr);

    // Shows the bound value (none: empty); text the user is typing is left alone.
    void setValue(std::optional<double> value);

    // The number the text gives in the user's locale (or plainly written), when it lies in the range.
    static Reading read(const QString& text, Kind kind, double minimum, double maximum, const QLocale& locale);
    // "Enter a whole number from 1 to 32,000." / "Enter a number from 0 to 1."
    static QString refusal(Kind kind, double minimum, double maximum, const QLocale& locale);
    static QString format(double value, Kind kind, const QLocale& locale);

Q_SIGNALS:
    void committed(double value);
    void refused(const QString& sentence);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commit();

    Kind kind_;
    double minimum_;
    double maximum_;
    QString shown_;
};

} // namespace vesk
