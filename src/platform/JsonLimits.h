#pragma once

#include <QByteArrayView>

#include <optional>

namespace vesk::JsonLimits {

// Every JSON value is copied, compared, written and destroyed level by level on the stack: a file nested
// deeper than any of Vesk's formats would overflow it.
constexpr int maximumDepth = 512;

struct Fault {
    // 1-based, as the parser counts.
    qsizetype byte = 0;
    bool tooDeep = false;
};

// The first place where the text breaks a limit the parser does not keep itself: nesting beyond
// maximumDepth, or a NUL byte (the parser takes it for the end of the input and would ignore whatever
// follows). None when the text keeps both; it may still fail to parse.
std::optional<Fault> check(QByteArrayView text);

} // namespace vesk::JsonLimits
