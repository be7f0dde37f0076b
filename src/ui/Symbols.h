#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vesk::Symbols {

// A symbol by its name ("pause.fill", "xmark.circle", ...): the icon theme's counterpart when the theme has
// one, else the drawing bundled with Vesk.
QIcon icon(const QString& name);

// The symbol in one colour, size × size device-independent pixels.
QPixmap pixmap(const QString& name, int size, const QColor& colour, qreal devicePixelRatio = 1);

} // namespace vesk::Symbols
