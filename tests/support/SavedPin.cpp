/*
 * Writes one pin to disk the way a running Vesk would find it: the picture as a PNG named after a
 * new id, then a layout holding just that pin. The id alone ties the two files together. An empty
 * string comes back as soon as a step fails.
 */
#include "support/SavedPin.h"

#include "library/UuidText.h"
#include "pins/PinSession.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUuid>

namespace vesk::test {

// On a screen 600 pixels high, a place at y 100 with height 50 gets a frame y of 600 - 100 - 50 =
// 450.
QString savePin(const XvfbSession& x, const QString& title, const QRect& place, int screenHeight, QColor colour, bool locked)
{
    const QString pins = QDir(x.environment().value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Vesk/Pins"));
    if (!QDir().mkpath(pins)) return {};
    PinnedCapture pin;
    pin.id = QUuid::createUuid();
    pin.title = title;
    pin.width = place.width();
    pin.height = place.height();
    pin.locked = locked;
    // Pin frames count from the bottom of the screen.
    pin.frame = QRectF(place.x(), screenHeight - place.y() - place.height(), place.width(), place.height());
    PinSession layout;
    layout.pins = {pin};
    QImage note(pin.width, pin.height, QImage::Format_RGB32);
    note.fill(colour);
    if (!note.save(QDir(pins).filePath(uuidText(pin.id) + QStringLiteral(".png")))) return {};
    QFile index(QDir(pins).filePath(QStringLiteral("pins.json")));
    // WriteOnly truncates, so a second call replaces the layout and its pin is then the only one
    // listed.
    if (!index.open(QIODevice::WriteOnly) || index.write(layout.toJson()) < 0) return {};
    return index.fileName();
}

} // namespace vesk::test
