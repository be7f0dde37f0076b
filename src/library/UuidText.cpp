#include "library/UuidText.h"

namespace vesk {

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString newUuidText()
{
    return uuidText(QUuid::createUuid());
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    if (text.size() != 36) return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return uuid;
}

} // namespace vesk
