/*
 * Builds a wrapped 11-pixel label owned by the given parent, showing its text literally so markup
 * characters never become formatting.
 */
#include "sharing/CloudCaption.h"

#include <QLabel>

namespace vesk {

QLabel* cloudCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

} // namespace vesk
