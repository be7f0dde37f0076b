#pragma once

#include <QImage>
#include <QList>
#include <QRect>

namespace vesk {

// A sidebar entry, a status or a menu item often starts with an icon drawn beside its label, with no button around
// it: a cloud, a speech bubble, a keyboard. The engine reads such an icon as letters ("©", "GF", "cq") at the start
// of the label. This finds the icons, so that what is read of them is left out of their lines; the page is still
// read with them, as its layout is found with them. An icon is one piece of ink at the start of a row of letters,
// about as tall as the letters or taller and at least as wide as they are tall, apart from the first of them by
// more than a word space, and either an outline round a large empty inside or solid. The marks inside an outline
// are smaller than half a letter: a "©" closes in a letter and a key's cap its name, and both stay, as do a
// prompt's "$" and "#", a bullet, and letters as wide as "M" or "W", which close nothing in.
class LabelIcons {
public:
    // The icons' boxes on `page`, an 8-bit grey picture of dark text on a light ground.
    static QList<QRect> find(const QImage& page);
};

} // namespace vesk
