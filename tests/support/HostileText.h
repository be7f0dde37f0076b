#pragma once

#include <QString>
#include <QStringList>

namespace vesk::test {

// Texts from outside Vesk that would draw something other than themselves: markup that loads a picture
// from the disk or styles the text, an entity, a mnemonic marker, and direction controls that reverse what
// follows them.
QStringList hostileTexts();

// What a tool tip draws: Qt takes a string that looks like markup as rich text.
QString shownToolTip(const QString& toolTip);

} // namespace vesk::test
