/*
 * Decodes objects of a binary property list straight from the caller's bytes, by object number.
 * The constructor takes the field widths, object count, top object and table position from the
 * trailer. After that an accessor turns a number into an offset through the table, reads the
 * marker byte there and checks its type before decoding what follows. Strings, arrays and
 * dictionaries share one path that works out their entry count and where their contents start.
 * Nothing changes after construction, so accessors may be called in any order, and a failed check
 * throws instead of returning a default.
 */
#include "platform/plist/PropertyListReader.h"

#include "platform/PlatformError.h"

#include <bit>
#include <cstring>

namespace vesk {

namespace {

constexpr std::uint64_t plistHeaderSize = 8;
constexpr std::uint64_t plistTrailerSize = 32;

[[noreturn]] void refusePropertyList()
{
    throw PlatformError(PropertyListReader::invalidSentence());
}

void requirePropertyList(bool condition)
{
    if (!condition) refusePropertyList();
}

} // namespace

PropertyListReader::PropertyListReader(QByteArrayView bytes)
    : bytes_(bytes)
{
    const auto size = std::uint64_t(bytes.size());
    // The size test comes first so that the comparison and the trailer offset below cannot reach
    // outside the bytes or wrap below zero.
    requirePropertyList(size >= plistHeaderSize + 1 + plistTrailerSize
                        && std::memcmp(bytes.data(), "bplist00", plistHeaderSize) == 0);
    const std::uint64_t trailer = size - plistTrailerSize;
    offsetWidth_ = std::uint8_t(bytes[qsizetype(trailer + 6)]);
    refWidth_ = std::uint8_t(bytes[qsizetype(trailer + 7)]);
    // Eight bytes is the most a 64-bit value holds, and a width of at least one keeps the
    // divisions by it here and in container() from dividing by zero.
    requirePropertyList(offsetWidth_ >= 1 && offsetWidth_ <= 8 && refWidth_ >= 1 && refWidth_ <= 8);
    objects_ = bigEndian(trailer + 8, 8);
    top_ = bigEndian(trailer + 16, 8);
    const std::uint64_t table = bigEndian(trailer + 24, 8);
    // Dividing the room instead of multiplying the count keeps a huge count from overflowing. The
    // smallest layout that passes has 42 bytes: the header, one object byte at 8, a one-byte table
    // at 9 and the trailer at 10, where (10 - 9) / 1 allows exactly one object.
    requirePropertyList(objects_ >= 1 && top_ < objects_ && table > plistHeaderSize && table <= trailer
                        && objects_ <= (trailer - table) / std::uint64_t(offsetWidth_));
    tableOffset_ = table;
}

QString PropertyListReader::invalidSentence()
{
    return QStringLiteral("The file is not a readable binary property list.");
}

std::uint64_t PropertyListReader::bigEndian(std::uint64_t at, int width) const
{
    // Compares the width with the bytes left after `at`, because `at + width` could wrap around
    // for a very large `at`.
    requirePropertyList(at <= std::uint64_t(bytes_.size()) && std::uint64_t(width) <= std::uint64_t(bytes_.size()) - at);
    std::uint64_t value = 0;
    for (int index = 0; index < width; ++index) value = (value << 8) | std::uint8_t(bytes_[qsizetype(at) + index]);
    return value;
}

// The number is checked before the multiplication, which then stays inside the table the
// constructor measured. The offset found must lie in the object area, so callers can read the
// marker byte there without another check.
std::uint64_t PropertyListReader::offsetOf(Ref object) const
{
    requirePropertyList(object < objects_);
    const std::uint64_t offset = bigEndian(tableOffset_ + object * std::uint64_t(offsetWidth_), offsetWidth_);
    requirePropertyList(offset >= plistHeaderSize && offset < tableOffset_);
    return offset;
}

std::uint8_t PropertyListReader::markerOf(Ref object) const
{
    return std::uint8_t(bytes_[qsizetype(offsetOf(object))]);
}

// Only markers the accessors can decode get a kind of their own; an integer wider than eight
// bytes, for example, is Other, just as integer() refuses it. The contents are not measured here,
// so an accessor may still throw for an object whose kind is known.
PropertyListReader::Kind PropertyListReader::kind(Ref object) const
{
    const std::uint8_t marker = markerOf(object);
    switch (marker >> 4) {
    case 0x0:
        return marker == 0x08 || marker == 0x09 ? Kind::Boolean : Kind::Other;
    case 0x1:
        return (marker & 0xF) <= 3 ? Kind::Integer : Kind::Other;
    case 0x2:
        return marker == 0x22 || marker == 0x23 ? Kind::Real : Kind::Other;
    case 0x3:
        return marker == 0x33 ? Kind::Date : Kind::Other;
    case 0x5:
    case 0x6:
        return Kind::String;
    case 0xA:
        return Kind::Array;
    case 0xD:
        return Kind::Dictionary;
    default:
        return Kind::Other;
    }
}

bool PropertyListReader::boolean(Ref object) const
{
    const std::uint8_t marker = markerOf(object);
    requirePropertyList(marker == 0x08 || marker == 0x09);
    return marker == 0x09;
}

std::int64_t PropertyListReader::integer(Ref object) const
{
    const std::uint64_t offset = offsetOf(object);
    const auto marker = std::uint8_t(bytes_[qsizetype(offset)]);
    requirePropertyList((marker >> 4) == 0x1 && (marker & 0xF) <= 3);
    // The low four bits hold the width as a power of two: marker 0x12 means 1 << 2, four bytes.
    const int width = 1 << (marker & 0xF);
    // Strictly less, because the marker takes one byte itself: an object at offset 8 with a table
    // at 10 has room for a one-byte integer (1 < 2) but not for a two-byte one.
    requirePropertyList(std::uint64_t(width) < tableOffset_ - offset);
    // One to four bytes are unsigned, eight bytes are two's complement.
    return std::int64_t(bigEndian(offset + 1, width));
}

// Serves both reals and dates, which differ only in the marker; the expected marker is passed in
// so that one is never taken for the other.
double PropertyListReader::eightByteFloat(Ref object, std::uint8_t marker) const
{
    const std::uint64_t offset = offsetOf(object);
    requirePropertyList(std::uint8_t(bytes_[qsizetype(offset)]) == marker && 8 < tableOffset_ - offset);
    return std::bit_cast<double>(bigEndian(offset + 1, 8));
}

double PropertyListReader::real(Ref object) const
{
    switch (markerOf(object)) {
    case 0x22: {
        const std::uint64_t offset = offsetOf(object);
        requirePropertyList(4 < tableOffset_ - offset);
        // A four-byte float is widened to double on return, which loses nothing.
        return std::bit_cast<float>(std::uint32_t(bigEndian(offset + 1, 4)));
    }
    case 0x23:
        return eightByteFloat(object, 0x23);
    default:
        // Any other marker goes to integer(), which throws unless it is an integer. Large
        // eight-byte integers may be rounded, since a double holds 53 significant bits.
        return double(integer(object));
    }
}

double PropertyListReader::date(Ref object) const
{
    return eightByteFloat(object, 0x33);
}

// Finds the entry count and the first content byte of an object of the given type. Counts up to 14
// sit in the marker's low four bits; 15 there means that an integer object with the real count
// follows. The bytes AF 10 14 at offset 20 give 20 entries with contents from offset 23.
PropertyListReader::Container PropertyListReader::container(Ref object, std::uint8_t type) const
{
    const std::uint64_t offset = offsetOf(object);
    const auto marker = std::uint8_t(bytes_[qsizetype(offset)]);
    requirePropertyList((marker >> 4) == type);
    Container result{std::uint64_t(marker & 0xF), offset + 1};
    if (result.entries == 0xF) {
        requirePropertyList(offset + 1 < tableOffset_);
        const auto countMarker = std::uint8_t(bytes_[qsizetype(offset + 1)]);
        requirePropertyList((countMarker >> 4) == 0x1 && (countMarker & 0xF) <= 3);
        const int width = 1 << (countMarker & 0xF);
        // Measured from the count's own marker, one byte after the object's, so that the count's
        // bytes end before the table.
        requirePropertyList(std::uint64_t(width) < tableOffset_ - (offset + 1));
        result.entries = bigEndian(offset + 2, width);
        result.refs = offset + 2 + std::uint64_t(width);
    }
    // Every entry's bytes must lie in the object area: a count can never ask for more than the file holds.
    const std::uint64_t unit = type == 0x6 ? 2 : type == 0x5 ? 1 : std::uint64_t(refWidth_) * (type == 0xD ? 2 : 1);
    // The first test keeps the subtraction from wrapping. The unit is the bytes per entry, so a
    // dictionary with two-byte references needs 4 for each key and value pair.
    requirePropertyList(result.refs <= tableOffset_ && result.entries <= (tableOffset_ - result.refs) / unit);
    return result;
}

PropertyListReader::Ref PropertyListReader::refAt(std::uint64_t at) const
{
    const Ref object = bigEndian(at, refWidth_);
    requirePropertyList(object < objects_);
    return object;
}

QString PropertyListReader::string(Ref object) const
{
    const std::uint8_t type = markerOf(object) >> 4;
    requirePropertyList(type == 0x5 || type == 0x6);
    const Container text = container(object, type);
    const char* start = bytes_.data() + text.refs;
    if (type == 0x5) {
        // Type 5 is ASCII only. Without this check the Latin-1 conversion would turn bytes from
        // 0x80 up into accented letters instead of refusing them.
        for (std::uint64_t index = 0; index < text.entries; ++index) requirePropertyList(std::uint8_t(start[index]) < 0x80);
        return QString::fromLatin1(start, qsizetype(text.entries));
    }
    // The count is in UTF-16 units, not characters, so a surrogate pair takes two entries. It was
    // bounded by container(), so the allocation cannot outgrow what the file holds.
    QString result(qsizetype(text.entries), Qt::Uninitialized);
    for (std::uint64_t index = 0; index < text.entries; ++index) {
        result[qsizetype(index)] = QChar(char16_t(bigEndian(text.refs + index * 2, 2)));
    }
    return result;
}

std::uint64_t PropertyListReader::count(Ref object) const
{
    const std::uint8_t type = markerOf(object) >> 4;
    requirePropertyList(type == 0xA || type == 0xD);
    return container(object, type).entries;
}

PropertyListReader::Ref PropertyListReader::item(Ref array, std::uint64_t index) const
{
    const Container list = container(array, 0xA);
    requirePropertyList(index < list.entries);
    // The product cannot overflow, because container() has shown that all the references fit
    // before the table.
    return refAt(list.refs + index * std::uint64_t(refWidth_));
}

bool PropertyListReader::textEquals(Ref string, QLatin1StringView text) const
{
    const std::uint8_t type = markerOf(string) >> 4;
    requirePropertyList(type == 0x5 || type == 0x6);
    const Container stored = container(string, type);
    // Both stored forms count one entry per Latin-1 character, so differing counts settle it
    // without looking at the contents.
    if (stored.entries != std::uint64_t(text.size())) return false;
    if (type == 0x5) return std::memcmp(bytes_.data() + stored.refs, text.data(), std::size_t(text.size())) == 0;
    for (std::uint64_t index = 0; index < stored.entries; ++index) {
        if (bigEndian(stored.refs + index * 2, 2) != std::uint8_t(text[qsizetype(index)].toLatin1())) return false;
    }
    return true;
}

std::optional<PropertyListReader::Ref> PropertyListReader::value(Ref dictionary, QLatin1StringView key) const
{
    const Container entries = container(dictionary, 0xD);
    const auto width = std::uint64_t(refWidth_);
    // A linear search in stored order, so the first of several equal keys wins. A key that is not
    // a string throws if the search reaches it.
    for (std::uint64_t index = 0; index < entries.entries; ++index) {
        if (textEquals(refAt(entries.refs + index * width), key)) {
            // All the keys come first, then all the values in the same order. With 3 entries and
            // one-byte references, the key at position 1 is at refs + 1 and its value at refs + 4.
            return refAt(entries.refs + (entries.entries + index) * width);
        }
    }
    return std::nullopt;
}

} // namespace vesk
