/*
 * Turns symbol names into icons, tinted pixmaps and decorated widgets. Each picture starts in
 * drawing(), which chooses between the icon theme's version and the bundled SVG and keeps the
 * result for later calls. The two icon functions hand that drawing to an icon engine together with
 * a tint, while pixmap() fixes one colour and caches the finished picture. apply() gives a button
 * an icon and a label a tint object, which calls back into pixmap() whenever the label's palette
 * changes.
 */
#include "ui/Symbols.h"

#include "ui/SymbolIconEngine.h"
#include "ui/SymbolLabelTint.h"

#include <QAbstractButton>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>

namespace vesk::Symbols {

namespace {

// Pairs a symbol with its icon-theme name; a null freedesktop name means that the bundled drawing
// is the sole source.
struct ThemeName {
    const char* symbol;
    const char* freedesktop;
};
// Every symbol Vesk shows, with the icon-theme name that stands for it where the freedesktop naming has one.
constexpr ThemeName themeNames[] = {
    {"1.circle", nullptr},
    {"align.vertical.center", nullptr},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.counterclockwise", "view-refresh"},
    {"arrow.down.to.line", nullptr},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", nullptr},
    {"arrow.left.and.right", nullptr},
    {"arrow.up.and.down.righttriangle.up.righttriangle.down", nullptr},
    {"arrow.up.left.and.arrow.down.right", "view-fullscreen"},
    {"arrow.up.right.square", nullptr},
    {"arrow.up.right", nullptr},
    {"arrow.uturn.backward", "edit-undo"},
    {"arrow.uturn.forward", "edit-redo"},
    {"bookmark", nullptr},
    {"bubble.left.and.exclamationmark.bubble.right", nullptr},
    {"bubble.left", nullptr},
    {"camera", "camera-photo"},
    {"checkmark.circle.fill", "object-select"},
    {"checkmark", "object-select"},
    {"chevron.down", "pan-down"},
    {"chevron.left", "go-previous"},
    {"chevron.right", "go-next"},
    {"circle.lefthalf.filled", nullptr},
    {"circle", nullptr},
    {"clock", "document-open-recent"},
    {"cloud", nullptr},
    {"crop", nullptr},
    {"cursorarrow.motionlines", nullptr},
    {"cursorarrow", nullptr},
    {"display", "video-display"},
    {"doc.on.clipboard", "edit-paste"},
    {"doc.on.doc", "edit-copy"},
    {"ellipsis.circle", nullptr},
    {"ellipsis", "view-more"},
    {"eraser", nullptr},
    {"exclamationmark.triangle", "dialog-warning"},
    {"externaldrive.badge.exclamationmark", nullptr},
    {"eyedropper", nullptr},
    {"folder", "folder"},
    {"gearshape", "emblem-system"},
    {"highlighter", nullptr},
    {"icloud.and.arrow.up", nullptr},
    {"internaldrive", "drive-harddisk"},
    {"italic", "format-text-italic"},
    {"keyboard", "input-keyboard"},
    {"light.max", nullptr},
    {"line.diagonal", nullptr},
    {"lineweight", nullptr},
    {"lock.shield", nullptr},
    {"lock", "changes-prevent"},
    {"macwindow", nullptr},
    {"magnifyingglass", "edit-find"},
    {"minus.magnifyingglass", "zoom-out"},
    {"minus.rectangle", nullptr},
    {"minus", "list-remove"},
    {"nosign", nullptr},
    {"pause.circle.fill", "media-playback-pause"},
    {"pause.fill", "media-playback-pause"},
    {"pencil.tip.crop.circle", nullptr},
    {"pencil.tip", nullptr},
    {"person.fill", "avatar-default"},
    {"photo.badge.exclamationmark", nullptr},
    {"photo.on.rectangle.angled", nullptr},
    {"photo.on.rectangle", nullptr},
    {"photo", "image-x-generic"},
    {"pin", nullptr},
    {"play.fill", "media-playback-start"},
    {"plus.circle.fill", nullptr},
    {"plus.magnifyingglass", "zoom-in"},
    {"plus.square.on.square", nullptr},
    {"plus", "list-add"},
    {"point.topleft.down.to.point.bottomright.curvepath", nullptr},
    {"record.circle.fill", "media-record"},
    {"record.circle", "media-record"},
    {"rectangle.expand.vertical", nullptr},
    {"rectangle.fill", nullptr},
    {"rectangle.inset.filled", nullptr},
    {"rectangle.on.rectangle", nullptr},
    {"rectangle.stack", nullptr},
    {"rectangle", nullptr},
    {"rotate.right", "object-rotate-right"},
    {"ruler", nullptr},
    {"scissors", "edit-cut"},
    {"sidebar.right", nullptr},
    {"slider.horizontal.3", nullptr},
    {"sparkles", nullptr},
    {"speaker.slash.fill", "audio-volume-muted"},
    {"speaker.wave.2.fill", "audio-volume-high"},
    {"square.and.arrow.down", "document-save"},
    {"square.and.arrow.up", "document-send"},
    {"square.dashed", nullptr},
    {"square.grid.2x2", nullptr},
    {"square.grid.3x3.fill", nullptr},
    {"square.on.circle", nullptr},
    {"star.fill", "starred"},
    {"star", "non-starred"},
    {"text.aligncenter", "format-justify-center"},
    {"text.alignleft", "format-justify-left"},
    {"text.alignright", "format-justify-right"},
    {"text.viewfinder", nullptr},
    {"textformat.size", nullptr},
    {"textformat", nullptr},
    {"timer", nullptr},
    {"trash", "user-trash"},
    {"underline", "format-text-underline"},
    {"video.slash", nullptr},
    {"video", "camera-video"},
    {"viewfinder", nullptr},
    {"wand.and.rays", nullptr},
    {"xmark.circle.fill", "edit-clear"},
    {"xmark.circle", "edit-clear"},
    {"xmark", "window-close"},
};

QString bundledPath(const QString& name)
{
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

// The symbol as drawn, in its own colours: the icon theme's, else the bundled one. Made once for each name:
// finding it in the theme and the bundle costs more than a view's refresh, which asks for the same few.
QIcon drawing(const QString& name)
{
    // No lock guards this table, so calls belong on the GUI thread, where QPixmapCache has to be
    // used as well.
    static QHash<QString, QIcon> drawings;
    if (const auto found = drawings.constFind(name); found != drawings.cend()) return *found;
    // Made first because it serves twice: as the result for a symbol with no theme name, and as
    // the fallback handed to fromTheme() below.
    QIcon drawn(bundledPath(name));
    for (const auto& entry : themeNames) {
        // A name missing from the table, or listed with a null theme name, falls through and keeps
        // the bundled drawing. "pin" does so, while "trash" asks the theme for "user-trash".
        if (name == QLatin1String(entry.symbol) && entry.freedesktop) {
            drawn = QIcon::fromTheme(QString::fromLatin1(entry.freedesktop), drawn);
            break;
        }
    }
    drawings.insert(name, drawn);
    return drawn;
}

} // namespace

QIcon icon(const QString& name)
{
    // The QIcon takes ownership of the engine. Each call makes a new engine, but the drawing
    // inside comes from the shared table.
    return QIcon(new SymbolIconEngine(drawing(name), SymbolIconEngine::Tint::text));
}

QIcon destructiveIcon(const QString& name)
{
    return QIcon(new SymbolIconEngine(drawing(name), SymbolIconEngine::Tint::destructive));
}

// Looks in the cache, else draws, recolours and stores. The key holds everything that changes the
// pixels: "pin" at size 16 in opaque black at ratio 2 gives "vesk.symbol/pin/16/4278190080/2". A
// new parameter that affects the picture must join the key, or callers would get each other's
// pixmaps.
QPixmap pixmap(const QString& name, int size, const QColor& colour, qreal devicePixelRatio)
{
    // Drawing from SVG costs far more than a lookup, and views ask for the same few again and again.
    const QString key =
        QStringLiteral("vesk.symbol/%1/%2/%3/%4").arg(name).arg(size).arg(colour.rgba()).arg(devicePixelRatio);
    QPixmap result;
    if (QPixmapCache::find(key, &result)) return result;
    result = drawing(name).pixmap(QSize(size, size), devicePixelRatio);
    // With no drawing there is nothing to paint on. The null pixmap goes back without being
    // cached, so the next call tries again.
    if (result.isNull()) return result;
    // Symbols take the colour of their place, as template images do.
    QPainter painter(&result);
    // SourceIn keeps the drawing's alpha and replaces its colour. A translucent colour multiplies
    // in: an edge pixel at alpha 0.5 filled with a colour at 0.4 ends at 0.2.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The rectangle is in device-independent units, as the pixmap carries its ratio: 16 × 16
    // covers all 32 × 32 pixels at ratio 2.
    painter.fillRect(QRectF(0, 0, size, size), colour);
    // The painter lets go of the pixmap before it is shared with the cache and the caller.
    painter.end();
    QPixmapCache::insert(key, result);
    return result;
}

// Lists the names in table order, including those without a theme counterpart.
QStringList known()
{
    QStringList names;
    for (const auto& entry : themeNames) names.append(QString::fromLatin1(entry.symbol));
    return names;
}

// Checks the resource path that drawing() loads from; the icon theme plays no part in the answer.
bool bundled(const QString& name)
{
    return QFile::exists(bundledPath(name));
}

// The size counts for labels alone, since a button draws its icon at its own icon size. A widget
// that is neither gets just the property.
void apply(QWidget* widget, const QString& name, int size)
{
    widget->setProperty("vesk.symbol", name);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setIcon(icon(name));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A label keeps one tint at a time. Event filters run newest first, so an older tint left
        // in place would draw last on a palette change and bring back the former symbol. On the
        // first call findChild() returns null, which delete accepts.
        delete label->findChild<SymbolLabelTint*>(QString(), Qt::FindDirectChildrenOnly);
        // Not stored here: the label is its parent and deletes it, and its constructor already
        // draws the symbol.
        new SymbolLabelTint(label, name, size);
    }
}

} // namespace vesk::Symbols
