#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace vesk {

// UUIDs as Vesk writes them: upper case with hyphens, no braces.
QString uuidText(const QUuid& uuid);
QString newUuidText();

// Reads the 36-character hyphenated form in either letter case; anything else gives none.
std::optional<QUuid> uuidFromText(const QString& text);

} // namespace vesk
