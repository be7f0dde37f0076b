#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

// Writes a binary property list ("bplist00") object by object, children before the containers that hold
// them, straight into the output buffer: no tree of values is built, so a large list costs little more than
// its own bytes. Strings and booleans are written once and shared; every other value is its own object.
// Dates are seconds since 2001-01-01 00:00:00 UTC, kept as 8-byte floats at full precision.
class PropertyListWriter {
public:
    using Ref = std::uint32_t;

    PropertyListWriter();

    Ref boolean(bool value);
    Ref integer(std::int64_t value);
    Ref real(double value);
    Ref date(double seconds);
    Ref string(const QString& text);
    Ref array(std::span<const Ref> items);
    Ref dictionary(std::span<const Ref> keys, std::span<const Ref> values);

    // The finished bytes with this object at the top. The writer is spent afterwards.
    QByteArray finish(Ref top);

private:
    Ref begin();
    void appendCount(std::uint8_t type, std::size_t count);
    void appendRefs(std::span<const Ref> refs);

    // "bplist00" followed by the objects; references inside containers are 4 bytes wide until finish().
    QByteArray bytes_;
    std::vector<std::uint32_t> offsets_;
    QHash<QString, Ref> strings_;
    Ref booleans_[2];
};

} // namespace vesk
