/*
 * Gives each UUID a single spelling, so texts of equal ids compare equal.
 */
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

} // namespace vesk
