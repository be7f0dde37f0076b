#pragma once

#include "library/VeskError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vesk::Json {

// Saved formats are written either with sorted keys (nlohmann::json) or in declared order
// (nlohmann::ordered_json). Reads are strict: a required key of the wrong JSON type refuses the value.
using Sorted = nlohmann::json;
using Ordered = nlohmann::ordered_json;

// Parses bytes; a syntax error throws "<what> is not valid JSON (syntax error at byte N).", and so does a
// NUL byte with anything after it; nesting beyond JsonLimits::maximumDepth refuses the text too.
Sorted parse(const QByteArray& bytes, const QString& what);
Ordered parseOrdered(const QByteArray& bytes, const QString& what);

// Compact text. Non-finite numbers are refused rather than written as null; integral doubles are
// written as integers (60, not 60.0), as the original encoder did.
QByteArray encode(Sorted value);
QByteArray encode(Ordered value);

// Direct writing, for large saved lists that are too slow to build as JSON values first. Each appends the
// same bytes `encode` writes for the value.
void appendString(QByteArray& out, const QString& text);
// A whole double is written as an integer (below 1e15), as `encode` does; a non-finite one is refused.
void appendNumber(QByteArray& out, double number);
// Standard padded base64 of the bytes, as QByteArray::toBase64 writes it; into a buffer the caller may reuse.
void appendBase64(QByteArray& out, QByteArrayView bytes);

[[noreturn]] void throwWrongType(const char* key, const char* expected);
// "The value holding "<key>" must be an object."
[[noreturn]] void throwNotHolder(const char* key);
// "The required value "<key>" is missing."
[[noreturn]] void throwMissing(const char* key);

QString base64Text(const QByteArray& bytes);
// Strict, padded standard base64; a bad character refuses the text instead of being skipped.
std::optional<QByteArray> decodeBase64(const QString& text);

template<typename J>
const J& member(const J& object, const char* key)
{
    if (!object.is_object()) throwNotHolder(key);
    const auto found = object.find(key);
    if (found == object.end()) throwMissing(key);
    return *found;
}

template<typename J>
bool has(const J& object, const char* key)
{
    return object.is_object() && object.contains(key);
}

template<typename J>
QString string(const J& value, const char* key)
{
    if (!value.is_string()) throwWrongType(key, "text");
    return QString::fromStdString(value.template get_ref<const std::string&>());
}

template<typename J>
bool boolean(const J& value, const char* key)
{
    if (!value.is_boolean()) throwWrongType(key, "true or false");
    return value.template get<bool>();
}

// An integer is a JSON number with a whole value in range; 12.0 reads as 12, 12.5 is refused.
template<typename J>
std::int64_t integer(const J& value, const char* key)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.template get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            throwWrongType(key, "a whole number");
        }
        return value.template get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.template get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18) {
            return static_cast<std::int64_t>(number);
        }
    }
    throwWrongType(key, "a whole number");
}

template<typename J>
double number(const J& value, const char* key)
{
    if (!value.is_number()) throwWrongType(key, "a number");
    return value.template get<double>();
}

template<typename J>
const J& array(const J& value, const char* key)
{
    if (!value.is_array()) throwWrongType(key, "a list");
    return value;
}

template<typename J>
const J& object(const J& value, const char* key)
{
    if (!value.is_object()) throwWrongType(key, "an object");
    return value;
}

template<typename J>
QByteArray base64(const J& value, const char* key)
{
    auto decoded = decodeBase64(string(value, key));
    if (!decoded) throwWrongType(key, "base64 data");
    return *decoded;
}

// Required members of an object, read strictly.
template<typename J> QString stringAt(const J& o, const char* k) { return string(member(o, k), k); }
template<typename J> bool booleanAt(const J& o, const char* k) { return boolean(member(o, k), k); }
template<typename J> std::int64_t integerAt(const J& o, const char* k) { return integer(member(o, k), k); }
template<typename J> double numberAt(const J& o, const char* k) { return number(member(o, k), k); }
template<typename J> const J& arrayAt(const J& o, const char* k) { return array(member(o, k), k); }
template<typename J> const J& objectAt(const J& o, const char* k) { return object(member(o, k), k); }
template<typename J> QByteArray base64At(const J& o, const char* k) { return base64(member(o, k), k); }

// A UUID in its 36-character hyphenated text, in either letter case.
template<typename J> QUuid uuidAt(const J& o, const char* k)
{
    const QString text = stringAt(o, k);
    const QUuid uuid = QUuid::fromString(text);
    if (text.size() != 36 || (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))) {
        throwWrongType(k, "a UUID");
    }
    return uuid;
}

// Optional members: absent reads as none; present with the wrong type still refuses.
template<typename J> std::optional<std::int64_t> optionalIntegerAt(const J& o, const char* k)
{
    if (!has(o, k)) return std::nullopt;
    return integer(member(o, k), k);
}
template<typename J> std::optional<QString> optionalStringAt(const J& o, const char* k)
{
    if (!has(o, k)) return std::nullopt;
    return string(member(o, k), k);
}
// An optional member that may also be written as null: missing or null gives nullptr.
template<typename J> const J* presentMember(const J& o, const char* k)
{
    if (!o.is_object()) return nullptr;
    const auto found = o.find(k);
    if (found == o.end() || found->is_null()) return nullptr;
    return &*found;
}
template<typename J> std::optional<QByteArray> optionalBase64At(const J& o, const char* k)
{
    if (!has(o, k)) return std::nullopt;
    return base64(member(o, k), k);
}

inline std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace vesk::Json
