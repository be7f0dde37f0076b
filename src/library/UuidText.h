#pragma once

#include <QString>
#include <QUuid>

namespace vesk {

// UUIDs as Vesk writes them: upper case with hyphens, no braces.
QString uuidText(const QUuid& uuid);
QString newUuidText();

} // namespace vesk
