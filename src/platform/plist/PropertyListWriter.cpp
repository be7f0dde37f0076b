/*
 * Encodes values one after another into a single buffer and gives back a number for each, which
 * later arrays and dictionaries use to refer to them. begin() records where an object starts, and
 * its number is its place in that list of offsets. References are first written four bytes wide,
 * since the final object count is not known yet. finish() narrows them where it can, then appends
 * the offset table and the trailer, so it must be the last call.
 */
#include "platform/plist/PropertyListWriter.h"

#include "platform/PlatformError.h"

#include <bit>
#include <cstring>
#include <limits>

namespace vesk {

namespace {

constexpr std::uint8_t plistArrayType = 0xA;
constexpr std::uint8_t plistDictionaryType = 0xD;
// Marks a boolean not written yet. begin() throws before an object could be given this number.
constexpr PropertyListWriter::Ref noPlistBoolean = std::numeric_limits<PropertyListWriter::Ref>::max();

void appendBigEndian(QByteArray& bytes, std::uint64_t value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) bytes.append(char((value >> shift) & 0xFF));
}

// Has no bounds check of its own: finish() uses it only on counts and references this writer
// wrote.
std::uint64_t readBigEndian(const QByteArray& bytes, qsizetype at, int width)
{
    std::uint64_t value = 0;
    for (int index = 0; index < width; ++index) value = (value << 8) | std::uint8_t(bytes[at + index]);
    return value;
}

// The narrowest width Python's and the platform's readers all take for references and offsets.
int plistWidthFor(std::uint64_t largest)
{
    // Takes the largest value to store, not how many there are: 256 objects have 255 as their
    // highest number and fit one byte, while 257 need two.
    if (largest < 0x100) return 1;
    if (largest < 0x10000) return 2;
    if (largest < 0x100000000ULL) return 4;
    return 8;
}

} // namespace

PropertyListWriter::PropertyListWriter()
    : bytes_("bplist00")
    , booleans_{noPlistBoolean, noPlistBoolean}
{
}

// Registers the next object at the current end of the buffer, so it must run before the object's
// marker is appended. Offsets are kept in 32 bits, hence the limit on the buffer's size.
PropertyListWriter::Ref PropertyListWriter::begin()
{
    if (offsets_.size() >= std::numeric_limits<Ref>::max() - 1
        || std::uint64_t(bytes_.size()) >= std::numeric_limits<std::uint32_t>::max()) {
        throw PlatformError(QStringLiteral("The property list is too large to write."));
    }
    offsets_.push_back(std::uint32_t(bytes_.size()));
    return Ref(offsets_.size() - 1);
}

PropertyListWriter::Ref PropertyListWriter::boolean(bool value)
{
    // A reference into the array, so the first use stores the new number there and later calls
    // return it without writing anything.
    Ref& shared = booleans_[value ? 1 : 0];
    if (shared == noPlistBoolean) {
        shared = begin();
        bytes_.append(char(value ? 0x09 : 0x08));
    }
    return shared;
}

PropertyListWriter::Ref PropertyListWriter::integer(std::int64_t value)
{
    const Ref ref = begin();
    const auto bits = std::uint64_t(value);
    // Negative numbers take all eight bytes, as two's complement.
    const int width = value < 0 ? 8 : value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x100000000LL ? 4 : 8;
    // The low bits are the width's power of two: 300 takes two bytes and becomes 11 01 2C, while
    // -1 becomes 13 and eight FF bytes.
    bytes_.append(char(0x10 | std::countr_zero(unsigned(width))));
    appendBigEndian(bytes_, bits, width);
    return ref;
}

PropertyListWriter::Ref PropertyListWriter::real(double value)
{
    const Ref ref = begin();
    bytes_.append(char(0x23));
    appendBigEndian(bytes_, std::bit_cast<std::uint64_t>(value), 8);
    return ref;
}

PropertyListWriter::Ref PropertyListWriter::date(double seconds)
{
    const Ref ref = begin();
    bytes_.append(char(0x33));
    appendBigEndian(bytes_, std::bit_cast<std::uint64_t>(seconds), 8);
    return ref;
}

// An equal text written before returns its earlier number. Plain ASCII takes one byte per
// character; a single character from 0x80 up turns the whole string into two-byte units, and the
// count is then in UTF-16 units.
PropertyListWriter::Ref PropertyListWriter::string(const QString& text)
{
    const auto found = strings_.constFind(text);
    if (found != strings_.constEnd()) return *found;
    const Ref ref = begin();
    bool ascii = true;
    for (const QChar character : text) ascii = ascii && character.unicode() < 0x80;
    if (ascii) {
        appendCount(0x5, std::size_t(text.size()));
        bytes_.append(text.toLatin1());
    } else {
        appendCount(0x6, std::size_t(text.size()));
        for (const QChar character : text) appendBigEndian(bytes_, character.unicode(), 2);
    }
    strings_.insert(text, ref);
    return ref;
}

PropertyListWriter::Ref PropertyListWriter::array(std::span<const Ref> items)
{
    const Ref ref = begin();
    appendCount(plistArrayType, items.size());
    appendRefs(items);
    return ref;
}

PropertyListWriter::Ref PropertyListWriter::dictionary(std::span<const Ref> keys, std::span<const Ref> values)
{
    // Checked before begin(), so a mismatch leaves no half-written object behind.
    if (keys.size() != values.size()) throw PlatformError(QStringLiteral("A property list dictionary needs one value per key."));
    const Ref ref = begin();
    appendCount(plistDictionaryType, keys.size());
    // All keys, then all values in the same order: the value for a key is found as many references
    // further on as there are keys.
    appendRefs(keys);
    appendRefs(values);
    return ref;
}

// Counts up to 14 fit beside the type; from 15 on, the low bits are all set and an integer object
// with the count follows. An array of 14 starts with AE, one of 15 with AF 10 0F and one of 300
// with AF 11 01 2C.
void PropertyListWriter::appendCount(std::uint8_t type, std::size_t count)
{
    if (count < 15) {
        bytes_.append(char((type << 4) | count));
        return;
    }
    bytes_.append(char((type << 4) | 0xF));
    const int width = plistWidthFor(count);
    bytes_.append(char(0x10 | std::countr_zero(unsigned(width))));
    appendBigEndian(bytes_, count, width);
}

void PropertyListWriter::appendRefs(std::span<const Ref> refs)
{
    for (const Ref item : refs) {
        // An object must already have been written to be referred to, which is why children come
        // before their containers.
        if (item >= offsets_.size()) throw PlatformError(QStringLiteral("A property list refers to an object it does not hold."));
        appendBigEndian(bytes_, item, 4);
    }
}

QByteArray PropertyListWriter::finish(Ref top)
{
    // Also rules out a writer holding no objects, so `count - 1` below cannot wrap.
    if (top >= offsets_.size()) throw PlatformError(QStringLiteral("A property list refers to an object it does not hold."));
    const std::size_t count = offsets_.size();
    const int refWidth = plistWidthFor(count - 1);
    if (refWidth < 4) {
        // Few objects: narrow the references written 4 bytes wide, object by object, in place.
        qsizetype write = 8;
        for (std::size_t index = 0; index < count; ++index) {
            const qsizetype start = offsets_[index];
            // The next entry still holds its old offset here, because the loop rewrites only the
            // current one. The last object ends where the buffer does.
            const qsizetype end = index + 1 < count ? qsizetype(offsets_[index + 1]) : bytes_.size();
            offsets_[index] = std::uint32_t(write);
            const auto marker = std::uint8_t(bytes_[start]);
            const std::uint8_t type = marker >> 4;
            if (type != plistArrayType && type != plistDictionaryType) {
                // Source and target may overlap once earlier containers have shrunk, so memcpy
                // would not do. Moving towards the front is possible because `write` never passes
                // `start`.
                std::memmove(bytes_.data() + write, bytes_.constData() + start, std::size_t(end - start));
                write += end - start;
                continue;
            }
            qsizetype header = 1;
            std::uint64_t entries = marker & 0xF;
            if (entries == 0xF) {
                // Reads back the long count form that appendCount() wrote: a marker, an integer
                // marker and the count's bytes, so the header is 2 + width bytes.
                const int width = 1 << (std::uint8_t(bytes_[start + 1]) & 0xF);
                entries = readBigEndian(bytes_, start + 2, width);
                header = 2 + width;
            }
            // A dictionary's count is in pairs, but its references are twice as many.
            if (type == plistDictionaryType) entries *= 2;
            for (qsizetype at = 0; at < header; ++at) bytes_[write++] = bytes_[start + at];
            for (std::uint64_t entry = 0; entry < entries; ++entry) {
                // The four bytes are read whole before the narrower ones are written, which may
                // land on the same place. With 200 objects, an array of 3 shrinks from 1 + 12
                // bytes to 1 + 3.
                const std::uint64_t item = readBigEndian(bytes_, start + header + qsizetype(entry) * 4, 4);
                for (int shift = (refWidth - 1) * 8; shift >= 0; shift -= 8) bytes_[write++] = char((item >> shift) & 0xFF);
            }
        }
        bytes_.truncate(write);
    }
    const auto tableOffset = std::uint64_t(bytes_.size());
    // The table starts after every object, so a width that holds its position holds all their
    // offsets too.
    const int offsetWidth = plistWidthFor(tableOffset);
    bytes_.reserve(bytes_.size() + qsizetype(count) * offsetWidth + 32);
    for (const std::uint32_t offset : offsets_) appendBigEndian(bytes_, offset, offsetWidth);
    // The trailer is 32 bytes: these six, the two widths and three eight-byte numbers.
    // PropertyListReader finds the fields by their distance from the end, so their order and sizes
    // must stay as they are.
    bytes_.append(QByteArray(6, '\0'));
    bytes_.append(char(offsetWidth));
    bytes_.append(char(refWidth));
    appendBigEndian(bytes_, count, 8);
    appendBigEndian(bytes_, top, 8);
    appendBigEndian(bytes_, tableOffset, 8);
    // With no offsets left, another call to finish() throws at its first check.
    offsets_.clear();
    strings_.clear();
    return std::move(bytes_);
}

} // namespace vesk
