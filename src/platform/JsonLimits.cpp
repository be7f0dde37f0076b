/*
 * Scans the bytes once, tracking string state and bracket depth, so that brackets inside strings
 * do not count.
 */
#include "platform/JsonLimits.h"

namespace vesk::JsonLimits {

std::optional<Fault> check(QByteArrayView text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char c = text[index];
        // Tested before the string state, so a NUL inside a string is found too.
        if (c == '\0') return Fault{index + 1, false};
        if (inString) {
            // An escaped character is skipped unseen, so \" does not end the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // The 512th open level passes, the 513th is the fault.
            if (++depth > maximumDepth) return Fault{index + 1, true};
            break;
        case ']':
        case '}':
            // Unbalanced closers are the parser's to refuse.
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace vesk::JsonLimits
