#pragma once

#include <QtGlobal>

#include <compare>

namespace vesk::media {

// A point or length of media time as an exact fraction value / timescale seconds, with the special values
// that media files use (invalid, indefinite, positive and negative infinity). Sums, differences and
// comparisons are exact; seconds are only taken at the edges.
class Time {
public:
    enum class Kind { Invalid, Numeric, Indefinite, PositiveInfinity, NegativeInfinity };

    constexpr Time() = default;
    constexpr Time(qint64 value, qint32 timescale)
        : value_(value)
        , timescale_(timescale)
        , kind_(timescale > 0 ? Kind::Numeric : Kind::Invalid)
    {
    }

    static constexpr Time zero() { return Time(0, 1); }
    static constexpr Time invalid() { return Time(); }
    static Time special(Kind kind);
    // Seconds rounded to the nearest tick of the timescale, halves away from zero; NaN is invalid and
    // infinities are the infinite values.
    static Time fromSeconds(double seconds, qint32 timescale);

    qint64 value() const { return value_; }
    qint32 timescale() const { return timescale_; }
    Kind kind() const { return kind_; }
    bool isValid() const { return kind_ != Kind::Invalid; }
    // Valid and neither indefinite nor infinite.
    bool isNumeric() const { return kind_ == Kind::Numeric; }

    double seconds() const;
    // The same instant on another timescale, rounded to the nearest tick (halves away from zero).
    Time converted(qint32 timescale) const;

    // Exact when both are numeric: the result takes the least common multiple of the timescales, or
    // the larger timescale (rounded) when that multiple does not fit. Otherwise the special-value rules
    // of media times hold (invalid wins; +inf + -inf is indefinite).
    Time operator+(const Time& other) const;
    Time operator-(const Time& other) const;
    Time operator-() const;
    Time& operator+=(const Time& other) { return *this = *this + other; }

    // Total order over valid times: -inf < numbers < +inf < indefinite; invalid sorts first. Numbers are
    // compared exactly, so 1/30 equals 2000/60000.
    std::strong_ordering operator<=>(const Time& other) const;
    bool operator==(const Time& other) const { return (*this <=> other) == 0; }

private:
    qint64 value_ = 0;
    qint32 timescale_ = 0;
    Kind kind_ = Kind::Invalid;
};

Time min(const Time& a, const Time& b);
Time max(const Time& a, const Time& b);

} // namespace vesk::media
