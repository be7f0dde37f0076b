#pragma once

#include "library/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The heads of an arrow. Text form: "open", "solid", "doubleEnded".
enum class ArrowStyle { open, solid, doubleEnded };

namespace ArrowStyles {

const QList<ArrowStyle>& allCases();
QString rawValue(ArrowStyle style);
std::optional<ArrowStyle> fromRawValue(const QString& text);

Json::Ordered toJson(ArrowStyle style);
ArrowStyle fromJson(const Json::Ordered& value, const char* key);

} // namespace ArrowStyles

} // namespace vesk
