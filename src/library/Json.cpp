/*
 * Turns bytes into JSON values and back, reporting bad input as VeskError sentences. Reading
 * checks the limits first and then runs the nlohmann parser; encoding normalizes its own copy of
 * the value before dumping it as compact text. The append functions write straight to the end of
 * the caller's buffer, mostly without building a JSON value. Their number rule has to match the
 * one in normalize, or the two routes would give different bytes for the same value.
 */
#include "library/Json.h"

#include "platform/JsonLimits.h"

#include <array>
#include <cstring>

namespace vesk::Json {

namespace {

template<typename J>
J parseAs(const QByteArray& bytes, const QString& what)
{
    // Runs before the parser, so text that is nested too deep is refused before any value is built
    // from it.
    if (const auto fault = JsonLimits::check(bytes)) {
        if (fault->tooDeep) {
            throw VeskError(QStringLiteral("%1 is nested more than %2 levels deep.").arg(what).arg(JsonLimits::maximumDepth));
        }
        throw VeskError(QStringLiteral("%1 is not valid JSON (syntax error at byte %2).").arg(what).arg(fault->byte));
    }
    try {
        return J::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::json::parse_error& error) {
        throw VeskError(QStringLiteral("%1 is not valid JSON (syntax error at byte %2).").arg(what).arg(error.byte));
    } catch (const nlohmann::json::out_of_range&) {
        // A number too large for a double ("1e999").
        throw VeskError(QStringLiteral("%1 holds a number too large to read.").arg(what));
    }
}

// Refuses non-finite numbers and turns whole doubles into integers, in place.
template<typename J>
void normalize(J& value)
{
    switch (value.type()) {
    case J::value_t::number_float: {
        const double number = value.template get<double>();
        if (!std::isfinite(number)) {
            throw VeskError(QStringLiteral("A value could not be saved because it is not a finite number."));
        }
        // Below 1e15 a double holds each whole number exactly, so the cast loses nothing: 60.0
        // becomes 60, while 60.5 and 1e15 stay doubles. Negative zero becomes plain 0.
        if (std::trunc(number) == number && std::fabs(number) < 1e15) {
            value = static_cast<std::int64_t>(number);
        }
        return;
    }
    case J::value_t::array:
    case J::value_t::object:
        // Iterating an object yields its member values by reference, so nested numbers change in
        // place and keys are untouched.
        for (auto& element : value) normalize(element);
        return;
    default:
        return;
    }
}

// Takes the value by copy or move because normalize rewrites it. The strict handler makes dump
// throw on invalid UTF-8 instead of replacing or dropping the bytes.
template<typename J>
QByteArray encodeAs(J value)
{
    normalize(value);
    try {
        const std::string text = value.dump(-1, ' ', false, J::error_handler_t::strict);
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const nlohmann::json::type_error&) {
        throw VeskError(QStringLiteral("A value could not be saved because its text is not valid UTF-8."));
    }
}

} // namespace

Sorted parse(const QByteArray& bytes, const QString& what)
{
    return parseAs<Sorted>(bytes, what);
}

// Members keep the order they have in the bytes, whereas Sorted orders them by key.
Ordered parseOrdered(const QByteArray& bytes, const QString& what)
{
    return parseAs<Ordered>(bytes, what);
}

QByteArray encode(Sorted value)
{
    return encodeAs(std::move(value));
}

QByteArray encode(Ordered value)
{
    return encodeAs(std::move(value));
}

void appendString(QByteArray& out, const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    // At most six bytes per UTF-16 unit ("\\u001f"), written straight from the UTF-16 text.
    const qsizetype start = out.size();
    // Reserves the worst case plus two quotes, so the loop needs no bounds checks; the final
    // truncate drops the unused tail. One "é" reserves 8 bytes and uses 4.
    out.resize(start + 6 * text.size() + 2);
    char* at = out.data() + start;
    *at++ = '"';
    const auto* unit = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        char32_t code = *unit++;
        // Printable ASCII is copied as it is. 0x7f also passes here, since JSON requires escapes
        // only below 0x20 and for the quote and backslash.
        if (code >= 0x20 && code < 0x80 && code != '"' && code != '\\') {
            *at++ = char(code);
            continue;
        }
        if (code < 0x80) {
            *at++ = '\\';
            switch (code) {
            case '"': *at++ = '"'; break;
            case '\\': *at++ = '\\'; break;
            case '\b': *at++ = 'b'; break;
            case '\f': *at++ = 'f'; break;
            case '\n': *at++ = 'n'; break;
            case '\r': *at++ = 'r'; break;
            case '\t': *at++ = 't'; break;
            default:
                *at++ = 'u';
                *at++ = '0';
                *at++ = '0';
                *at++ = hex[code >> 4];
                *at++ = hex[code & 0xf];
            }
            continue;
        }
        // A valid pair is joined and its second unit consumed, because UTF-8 encodes the whole
        // code point: D83D DE00 becomes U+1F600, four bytes. Testing for the end first keeps a
        // trailing high half from reading past the text.
        if (QChar::isHighSurrogate(code) && unit != end && QChar::isLowSurrogate(*unit)) {
            code = QChar::surrogateToUcs4(char16_t(code), *unit++);
        } else if (QChar::isSurrogate(code)) {
            *at++ = '?'; // as QString::toUtf8 writes a lone half
            continue;
        }
        // The lead byte carries the top bits and each later byte six more: U+00E9 gives c3 a9,
        // U+20AC gives e2 82 ac.
        if (code < 0x800) {
            *at++ = char(0xc0 | (code >> 6));
        } else {
            if (code < 0x10000) {
                *at++ = char(0xe0 | (code >> 12));
            } else {
                *at++ = char(0xf0 | (code >> 18));
                *at++ = char(0x80 | ((code >> 12) & 0x3f));
            }
            *at++ = char(0x80 | ((code >> 6) & 0x3f));
        }
        *at++ = char(0x80 | (code & 0x3f));
    }
    *at++ = '"';
    out.truncate(at - out.constData());
}

void appendNumber(QByteArray& out, double number)
{
    if (!std::isfinite(number)) {
        throw VeskError(QStringLiteral("A value could not be saved because it is not a finite number."));
    }
    if (std::trunc(number) == number && std::fabs(number) < 1e15) {
        out += QByteArray::number(static_cast<qint64>(number));
    } else {
        // Fractions and large values go through the library's own dump, so their digits match
        // those from encode.
        const std::string text = Sorted(number).dump();
        out.append(text.data(), static_cast<qsizetype>(text.size()));
    }
}

void appendBase64(QByteArray& out, QByteArrayView bytes)
{
    // Large indexes go into every save's journal twice: two output characters come from one look-up of 12 bits.
    static const std::array<std::array<char, 2>, 4096> pairs = [] {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::array<std::array<char, 2>, 4096> table{};
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = {alphabet[i >> 6], alphabet[i & 63]};
        return table;
    }();
    const qsizetype start = out.size();
    // Rounds up to whole groups of three, four characters each: 4 bytes need 8 characters. What
    // the buffer already held stays in front.
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* at = out.data() + start;
    const auto* in = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const whole = in + bytes.size() / 3 * 3;
    for (; in != whole; in += 3, at += 4) {
        // Three bytes form 24 bits, split into two 12-bit look-ups: "Man" is 0x4d616e, so 0x4d6
        // gives "TW" and 0x16e gives "Fu".
        const std::uint32_t group = std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
        std::memcpy(at, pairs[group >> 12].data(), 2);
        std::memcpy(at + 2, pairs[group & 0xfff].data(), 2);
    }
    const qsizetype rest = bytes.size() % 3;
    if (rest == 0) return;
    // The missing bytes count as zero bits and the padding shows how many there were: "M" gives
    // "TQ==", "Ma" gives "TWE=".
    const std::uint32_t group = std::uint32_t(in[0]) << 16 | (rest == 2 ? std::uint32_t(in[1]) << 8 : 0);
    std::memcpy(at, pairs[group >> 12].data(), 2);
    at[2] = rest == 2 ? pairs[group & 0xfff][0] : '=';
    at[3] = '=';
}

void throwWrongType(const char* key, const char* expected)
{
    // Both texts go into one arg call, so a "%2" inside the key is not taken for a placeholder.
    throw VeskError(QStringLiteral("The value \"%1\" must be %2.").arg(QString::fromUtf8(key), QString::fromUtf8(expected)));
}

void throwNotHolder(const char* key)
{
    throw VeskError(QStringLiteral("The value holding \"%1\" must be an object.").arg(QString::fromUtf8(key)));
}

void throwMissing(const char* key)
{
    throw VeskError(QStringLiteral("The required value \"%1\" is missing.").arg(QString::fromUtf8(key)));
}

QString base64Text(const QByteArray& bytes)
{
    QByteArray text;
    appendBase64(text, bytes);
    return QString::fromLatin1(text);
}

std::optional<QByteArray> decodeBase64(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    // Refuses unpadded text such as "TQ" by its length, and characters outside Latin-1 because
    // they do not survive the round trip. Empty text passes and decodes to empty bytes, not to
    // nullopt.
    if (latin.size() % 4 != 0 || QString::fromLatin1(latin) != text) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return *result;
}

} // namespace vesk::Json
