#pragma once

#include <QByteArray>
#include <QUrl>

#include <variant>

namespace vesk {

// Where a new overlay picture comes from: a file, or pasted or dropped bytes.
using OverlayInput = std::variant<QUrl, QByteArray>;

} // namespace vesk
