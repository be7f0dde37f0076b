/*
 * Supplies the fonts and text colours for the editor's views, and writes colours in style sheet
 * form. Secondary text is set through a palette role and follows the palette by itself, while
 * tertiary text is a computed colour that has to be applied again.
 */
#include "videoeditor/views/VideoEditorStyle.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace vesk::VideoEditorStyle {

namespace {

// Reads the parent's palette, because tertiaryText() overwrites the widget's own WindowText and
// would otherwise feed on its own result.
QColor inheritedText(const QWidget* widget)
{
    const QWidget* from = widget->parentWidget() ? widget->parentWidget() : widget;
    return from->palette().color(QPalette::WindowText);
}

} // namespace

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont result = QApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QFont monospaced(int pixelSize, QFont::Weight weight)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QColor secondary(const QWidget* widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

QColor tertiary(const QWidget* widget)
{
    // The faintest text that still reads at 4.5:1 on the panels of either look.
    return Theme::withAlpha(inheritedText(widget), 0.72);
}

QColor red()
{
    return QColor::fromRgbF(1.0f, 0.23f, 0.19f);
}

QString sheetColour(const QColor& colour)
{
    // Black with alpha 128 gives "rgba(0,0,0,0.502)"; QString::number() writes a point in every
    // locale.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

void secondaryText(QWidget* widget)
{
    widget->setForegroundRole(QPalette::PlaceholderText);
}

void tertiaryText(QWidget* widget)
{
    const QColor colour = tertiary(widget);
    // setPalette() sends a palette change, so this check stops a caller that answers that event by
    // calling here again.
    if (widget->palette().color(QPalette::WindowText) == colour) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace vesk::VideoEditorStyle
