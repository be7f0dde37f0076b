/*
 * Does the arithmetic of media times in 128-bit integers, so that the product of a 64-bit value
 * and a 32-bit timescale cannot overflow. Two times are brought to a common timescale to be added
 * and cross-multiplied to be compared; a sum or conversion beyond 64 bits becomes an infinity of
 * its sign. Special kinds bypass the arithmetic and follow their own rules.
 */
#include "platform/media/Time.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace vesk::media {

namespace {

using Wide = __int128;

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
Wide scaled(Wide a, Wide b, Wide c)
{
    const Wide product = a * b;
    const Wide half = c / 2;
    // Integer division truncates towards zero, so negatives are rounded by their magnitude: -1 * 1
    // / 2 gives -((1 + 1) / 2) = -1.
    return product >= 0 ? (product + half) / c : -((-product + half) / c);
}

bool fits(Wide value)
{
    return value >= std::numeric_limits<qint64>::min() && value <= std::numeric_limits<qint64>::max();
}

// The sort position of each kind, which differs from the order the enum declares.
int rank(Time::Kind kind)
{
    switch (kind) {
    case Time::Kind::Invalid: return 0;
    case Time::Kind::NegativeInfinity: return 1;
    case Time::Kind::Numeric: return 2;
    case Time::Kind::PositiveInfinity: return 3;
    case Time::Kind::Indefinite: return 4;
    }
    return 0;
}

} // namespace

Time Time::special(Kind kind)
{
    Time time;
    time.kind_ = kind;
    return time;
}

Time Time::fromSeconds(double seconds, qint32 timescale)
{
    if (std::isnan(seconds) || timescale <= 0) return invalid();
    if (std::isinf(seconds)) return special(seconds > 0 ? Kind::PositiveInfinity : Kind::NegativeInfinity);
    const double ticks = std::round(seconds * timescale);
    // The bound lies just under 2^63, about 9.22e18; casting a double outside the range of qint64
    // is undefined.
    if (std::fabs(ticks) >= 9.2e18) return special(seconds > 0 ? Kind::PositiveInfinity : Kind::NegativeInfinity);
    return Time(static_cast<qint64>(ticks), timescale);
}

double Time::seconds() const
{
    switch (kind_) {
    case Kind::Numeric: return static_cast<double>(value_) / timescale_;
    case Kind::PositiveInfinity: return std::numeric_limits<double>::infinity();
    case Kind::NegativeInfinity: return -std::numeric_limits<double>::infinity();
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

Time Time::converted(qint32 timescale) const
{
    if (!isNumeric() || timescale <= 0) return timescale <= 0 ? invalid() : *this;
    const Wide value = scaled(value_, timescale, timescale_);
    if (!fits(value)) return special(value > 0 ? Kind::PositiveInfinity : Kind::NegativeInfinity);
    return Time(static_cast<qint64>(value), timescale);
}

Time Time::operator+(const Time& other) const
{
    if (!isValid() || !other.isValid()) return invalid();
    if (!isNumeric() || !other.isNumeric()) {
        if (kind_ == Kind::Indefinite || other.kind_ == Kind::Indefinite) return special(Kind::Indefinite);
        // From here at least one side is infinite and neither is invalid or indefinite: an
        // infinity absorbs a number, and opposite infinities leave no answer.
        if (isNumeric()) return other;
        if (other.isNumeric() || kind_ == other.kind_) return *this;
        return special(Kind::Indefinite);
    }
    // 1/24 + 1/30 has the multiple 120: 5 + 4 ticks give 9/120.
    const Wide lcm = std::lcm(static_cast<qint64>(timescale_), static_cast<qint64>(other.timescale_));
    const qint32 scale = lcm <= std::numeric_limits<qint32>::max() ? static_cast<qint32>(lcm)
                                                                    : std::max(timescale_, other.timescale_);
    const Wide sum = scaled(value_, scale, timescale_) + scaled(other.value_, scale, other.timescale_);
    if (!fits(sum)) return special(sum > 0 ? Kind::PositiveInfinity : Kind::NegativeInfinity);
    return Time(static_cast<qint64>(sum), scale);
}

Time Time::operator-() const
{
    switch (kind_) {
    case Kind::Numeric: return Time(-value_, timescale_);
    case Kind::PositiveInfinity: return special(Kind::NegativeInfinity);
    case Kind::NegativeInfinity: return special(Kind::PositiveInfinity);
    default: return *this;
    }
}

Time Time::operator-(const Time& other) const
{
    return *this + -other;
}

std::strong_ordering Time::operator<=>(const Time& other) const
{
    // Two times of the same special kind are equal, invalid ones included, unlike NaN.
    if (kind_ != other.kind_ || !isNumeric()) return rank(kind_) <=> rank(other.kind_);
    // The constructor makes only positive timescales numeric, so multiplying across keeps the
    // order: 1/24 against 1/25 compares 25 with 24.
    const Wide left = static_cast<Wide>(value_) * other.timescale_;
    const Wide right = static_cast<Wide>(other.value_) * timescale_;
    return left < right ? std::strong_ordering::less
                        : (left > right ? std::strong_ordering::greater : std::strong_ordering::equal);
}

Time min(const Time& a, const Time& b)
{
    // On a tie `a` is returned, which matters for its timescale: equal times may count in
    // different ticks.
    return b < a ? b : a;
}

Time max(const Time& a, const Time& b)
{
    return b > a ? b : a;
}

} // namespace vesk::media
