#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The screen corner of the quick access panel; saved as the case name.
enum class QuickAccessCorner { bottomRight, bottomLeft, topRight, topLeft };

QString toText(QuickAccessCorner value);
std::optional<QuickAccessCorner> quickAccessCornerFromText(const QString& text);

} // namespace vesk
