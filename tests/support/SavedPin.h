#pragma once

#include <QColor>
#include <QRect>
#include <QString>

namespace vesk::test {

class XvfbSession;

// Saves one pin of a plain colour at a place on a screen of the given height (root pixels), as Vesk keeps its
// pins, so that a Vesk started afterwards shows it, locked (click-through) or not; answers the path of the
// saved layout (pins.json).
QString savePin(const XvfbSession& x, const QString& title, const QRect& place, int screenHeight, QColor colour,
                bool locked = false);

} // namespace vesk::test
