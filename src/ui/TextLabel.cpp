/*
 * Builds plain-text labels with a font sized in pixels.
 */
#include "ui/TextLabel.h"

#include <QLabel>

namespace vesk::TextLabel {

QLabel* make(const QString& text, int pixels, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The default, Qt::AutoText, would render text that looks like HTML.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace vesk::TextLabel
