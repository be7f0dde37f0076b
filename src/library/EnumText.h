#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace vesk {

// Enumerations are saved as the text of their case names, listed in case order.
template<typename E, std::size_t N>
QString enumText(const std::array<const char*, N>& names, E value)
{
    return QString::fromLatin1(names.at(static_cast<std::size_t>(value)));
}

// The case whose text matches exactly; none for any other text.
template<typename E, std::size_t N>
std::optional<E> enumFromText(const std::array<const char*, N>& names, const QString& text)
{
    for (std::size_t index = 0; index < N; ++index) {
        if (text == QLatin1String(names[index])) return static_cast<E>(index);
    }
    return std::nullopt;
}

} // namespace vesk
