#pragma once

#include "library/Json.h"

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// How a recorded cursor is drawn: chosen when recording, changed in the recording editor.
struct RecordingPointerOptions {
    enum class Style { arrow, dot };
    static constexpr std::array<Style, 2> styles{Style::arrow, Style::dot};

    bool visible = true;
    // Size multiplier, valid from 0.75 to 3.0 (checked by the track's validation, not when read).
    double size = 1.0;
    bool smooth = true;
    bool clicks = true;
    Style style = Style::arrow;

    bool operator==(const RecordingPointerOptions&) const = default;

    // Keys "visible", "size", "smooth", "clicks", "style", all required; the style is "arrow" or "dot".
    Json::Ordered toJson() const;
    static RecordingPointerOptions fromJson(const Json::Ordered& object);
};

QString toText(RecordingPointerOptions::Style style);
std::optional<RecordingPointerOptions::Style> pointerStyleFromText(const QString& text);

} // namespace vesk
