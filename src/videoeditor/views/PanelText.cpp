/*
 * Builds the panels' labels and number texts, so font, tone and locale are applied in one place.
 */
#include "videoeditor/views/PanelText.h"

#include "videoeditor/views/VideoEditorStyle.h"

#include <QLabel>
#include <QLocale>

namespace vesk::PanelText {

QLabel* label(const QString& text, int pixelSize, QWidget* parent, Tone tone, QFont::Weight weight, bool wrap)
{
    auto* result = new QLabel(text, parent);
    // Left to itself, QLabel guesses the format and may render text holding tags as rich text.
    result->setTextFormat(Qt::PlainText);
    result->setFont(VideoEditorStyle::font(pixelSize, weight));
    result->setWordWrap(wrap);
    if (tone == Tone::secondary) VideoEditorStyle::secondaryText(result);
    return result;
}

QString decimal(double value, const QString& unit)
{
    return QLocale().toString(value, 'f', 2) + unit;
}

} // namespace vesk::PanelText
