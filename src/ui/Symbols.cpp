#include "ui/Symbols.h"

#include <QPainter>

namespace vesk::Symbols {

namespace {

struct ThemeName {
    const char* symbol;
    const char* freedesktop;
};
constexpr ThemeName themeNames[] = {
    {"xmark.circle", "edit-clear"},
    {"checkmark.circle.fill", "object-select"},
    {"record.circle.fill", "media-record"},
    {"pause.circle.fill", "media-playback-pause"},
    {"arrow.counterclockwise", "view-refresh"},
    {"play.fill", "media-playback-start"},
    {"pause.fill", "media-playback-pause"},
};

} // namespace

QIcon icon(const QString& name)
{
    const QIcon bundled(QStringLiteral(":/symbols/%1.svg").arg(name));
    for (const auto& entry : themeNames) {
        if (name == QLatin1String(entry.symbol)) return QIcon::fromTheme(QString::fromLatin1(entry.freedesktop), bundled);
    }
    return bundled;
}

QPixmap pixmap(const QString& name, int size, const QColor& colour, qreal devicePixelRatio)
{
    QPixmap result = icon(name).pixmap(QSize(size, size), devicePixelRatio);
    if (result.isNull()) return result;
    // Symbols take the colour of their place, as template images do.
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), colour);
    return result;
}

} // namespace vesk::Symbols
