/*
 * Turns typed text into a checked number, or into a sentence saying why not. Return, and a focus
 * loss after an edit, both end in commit(), which runs the text through read() and emits one of
 * two signals. An accepted number is not stored here: shown_ changes in setValue() alone, so a
 * later refusal falls back to the last value given there.
 */
#include "ui/NumberField.h"

#include <QLocale>

#include <cmath>

namespace vesk {

NumberField::NumberField(Kind kind, double minimum, double maximum, QWidget* parent)
    : QLineEdit(parent)
    , kind_(kind)
    , minimum_(minimum)
    , maximum_(maximum)
{
    connect(this, &QLineEdit::returnPressed, this, &NumberField::commit);
}

void NumberField::setValue(std::optional<double> value)
{
    // Kept up to date even while the user types, so a refused edit comes back to the newest value,
    // not the one from before the edit.
    shown_ = value ? format(*value, kind_, locale()) : QString();
    if (hasFocus() && isModified()) return;
    setText(shown_);
}

void NumberField::focusOutEvent(QFocusEvent* event)
{
    if (isModified()) commit();
    QLineEdit::focusOutEvent(event);
}

void NumberField::commit()
{
    const Reading reading = read(text(), kind_, minimum_, maximum_, locale());
    // Cleared before the signals go out: a slot that calls setValue() while the field has the
    // focus would otherwise be turned away, and leaving the field after Return would commit a
    // second time.
    setModified(false);
    if (!reading.value) {
        setText(shown_);
        Q_EMIT refused(reading.refusal);
        return;
    }
    Q_EMIT committed(*reading.value);
}

// The user's locale goes first and the C locale is a fallback, so under German settings "1.234" is
// 1234. For whole numbers a fractional range is taken inward: 0.5 to 3.5 admits 1 to 3.
NumberField::Reading NumberField::read(const QString& text, Kind kind, double minimum, double maximum,
                                       const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    const QLocale plain = QLocale::c();
    bool ok = false;
    double value = 0;
    if (kind == Kind::integer) {
        qlonglong whole = locale.toLongLong(trimmed, &ok);
        if (!ok) whole = plain.toLongLong(trimmed, &ok);
        // Compared as 64-bit integers: a double would round 2^53 + 1 onto the range's edge.
        if (ok && (whole < qlonglong(std::ceil(minimum)) || whole > qlonglong(std::floor(maximum)))) ok = false;
        value = double(whole);
    } else {
        value = locale.toDouble(trimmed, &ok);
        if (!ok) value = plain.toDouble(trimmed, &ok);
        // NaN compares false with both bounds, so it would pass the range check without
        // isfinite().
        if (ok && (!std::isfinite(value) || value < minimum || value > maximum)) ok = false;
    }
    if (!ok) return {std::nullopt, refusal(kind, minimum, maximum, locale)};
    return {value, {}};
}

QString NumberField::refusal(Kind kind, double minimum, double maximum, const QLocale& locale)
{
    const QString pattern = kind == Kind::integer ? QStringLiteral("Enter a whole number from %1 to %2.")
                                                  : QStringLiteral("Enter a number from %1 to %2.");
    return pattern.arg(format(minimum, kind, locale), format(maximum, kind, locale));
}

QString NumberField::format(double value, Kind kind, const QLocale& locale)
{
    if (kind == Kind::integer) return locale.toString(qlonglong(std::trunc(value)));
    // The fewest digits that read back as the same double: 0.1 stays "0.1".
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace vesk
