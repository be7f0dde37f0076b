#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

// Reads a binary property list ("bplist00") in place, one object at a time, as the caller asks for it. The
// trailer, the offset table and every count and reference are checked against the bytes before they are
// used, and nothing is decoded ahead or copied into a tree: objects shared many times, nested deeply or in a
// cycle cost the caller only what it chooses to walk, so limits on what it builds bound the work. Any defect
// throws PlatformError with invalidSentence(). The bytes must outlive the reader.
class PropertyListReader {
public:
    using Ref = std::uint64_t;
    enum class Kind { Boolean, Integer, Real, Date, String, Array, Dictionary, Other };

    explicit PropertyListReader(QByteArrayView bytes);

    Ref top() const { return top_; }
    Kind kind(Ref object) const;

    bool boolean(Ref object) const;
    std::int64_t integer(Ref object) const;
    // A real, or an integer read as one.
    double real(Ref object) const;
    // Seconds since 2001-01-01 00:00:00 UTC.
    double date(Ref object) const;
    QString string(Ref object) const;

    // Entries of an array or a dictionary.
    std::uint64_t count(Ref container) const;
    Ref item(Ref array, std::uint64_t index) const;
    // The value under a text key; none when the dictionary has no such key.
    std::optional<Ref> value(Ref dictionary, QLatin1StringView key) const;
    // Whether a string holds exactly this text, compared in place without reading it whole.
    bool textEquals(Ref string, QLatin1StringView text) const;

    static QString invalidSentence();

private:
    struct Container {
        std::uint64_t entries = 0;
        std::uint64_t refs = 0; // offset of the first reference
    };

    std::uint64_t offsetOf(Ref object) const;
    std::uint8_t markerOf(Ref object) const;
    std::uint64_t bigEndian(std::uint64_t at, int width) const;
    Container container(Ref object, std::uint8_t type) const;
    Ref refAt(std::uint64_t at) const;
    double eightByteFloat(Ref object, std::uint8_t marker) const;

    QByteArrayView bytes_;
    int offsetWidth_ = 0;
    int refWidth_ = 0;
    std::uint64_t objects_ = 0;
    Ref top_ = 0;
    // Objects lie in [8, tableOffset_); the offset table follows.
    std::uint64_t tableOffset_ = 0;
};

} // namespace vesk
