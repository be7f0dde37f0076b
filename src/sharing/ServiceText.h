#pragma once

#include <QString>

namespace vesk::ServiceText {

// A sentence a service sent, made safe to show: its words kept, line breaks and tabs as spaces, no other
// control or formatting character (so no direction override turns the rest around), at most a few
// combining marks on one letter, and at most 300 characters as a reader counts them.
QString readable(const QString& text);

} // namespace vesk::ServiceText
