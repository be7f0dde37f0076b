/*
 * Names a widget by climbing from it to its window and joining one segment per level with slashes.
 * Finding one works by building the path of the window's descendants in turn and comparing, so
 * both directions keep to the same naming rule.
 */
#include "support/WidgetPath.h"

#include <QStringList>
#include <QWidget>

namespace vesk::test {

namespace {

QString segment(const QWidget* widget)
{
    if (!widget->objectName().isEmpty()) return widget->objectName();
    int index = 0;
    if (const QObject* parent = widget->parent()) {
        for (const QObject* sibling : parent->children()) {
            if (sibling == widget) break;
            // Named siblings count too, so naming one leaves the others' numbers alone: in QLabel,
            // QPushButton, QLabel the last is "QLabel#1".
            if (sibling->isWidgetType() && sibling->metaObject() == widget->metaObject()) ++index;
        }
    }
    QString className = QString::fromLatin1(widget->metaObject()->className());
    className.remove(QStringLiteral("vesk::"));
    return className + QLatin1Char('#') + QString::number(index);
}

} // namespace

QString widgetPath(const QWidget* widget, const QWidget* window)
{
    QStringList segments;
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) segments.prepend(segment(w));
    segments.prepend(segment(window));
    return segments.join(QLatin1Char('/'));
}

QWidget* widgetAt(QWidget* window, const QString& path)
{
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widgetPath(widget, window) == path) return widget;
    }
    return widgetPath(window, window) == path ? window : nullptr;
}

} // namespace vesk::test
