/*
 * Builds the inspector's subdued labels; the wrapping variant starts from the one-line one, so
 * both share its plain-text format, colour role and size handling.
 */
#include "editor/views/InspectorParts.h"

#include <QLabel>

namespace vesk::InspectorParts {

QLabel* secondaryText(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Markup characters in the text show literally.
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

QLabel* note(const QString& text, int pixelSize, QWidget* parent)
{
    QLabel* label = secondaryText(text, pixelSize, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace vesk::InspectorParts
