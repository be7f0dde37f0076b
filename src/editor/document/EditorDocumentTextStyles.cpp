// Text style operations of EditorDocument: the style shown by the controls, restyling the selected text
// box with one undo step, and the Ctrl+B, Ctrl+I, Ctrl+U keys.
#include "editor/document/EditorDocument.h"

#include "editor/document/TextAppearanceLook.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace vesk {

// A selected text box decides the style, and the document's own text style applies otherwise. A
// box that carries no style reads as a default-constructed one, so a restyle starts from those
// defaults rather than from the document's style.
AnnotationTextStyle EditorDocument::currentTextStyle() const
{
    const std::optional<Annotation> selected = selectedAnnotation();
    if (selected && selected->tool == EditTool::text) return selected->textStyle.value_or(AnnotationTextStyle{});
    return m_textStyle;
}

double EditorDocument::currentTextSize() const
{
    const std::optional<Annotation> selected = selectedAnnotation();
    if (selected && selected->tool == EditTool::text) return selected->fontSize();
    return m_textSize;
}

// Works on the selected text box or, with nothing selected, on the style kept for the text tool. A
// selection of another kind refuses the change even while the text tool is active. An absent ink
// or size leaves that property alone.
void EditorDocument::changeTextStyle(const std::function<void(AnnotationTextStyle&)>& change, std::optional<Ink> ink,
                                     std::optional<double> size)
{
    const std::optional<Annotation> selected = selectedAnnotation();
    if (m_processingPixels || m_annotationGesture) return;
    if (selected ? selected->tool != EditTool::text : m_tool != EditTool::text) return;
    // A NaN would pass through std::clamp unchanged, so sizes that are not finite are turned away
    // before it.
    if (size && !std::isfinite(*size)) return;

    AnnotationTextStyle style = currentTextStyle();
    change(style);
    // A size of 4 becomes 8 and 300 becomes 200. The comparison below uses the clamped value, so
    // asking for 300 on a box already at 200 counts as no change.
    if (size) size = std::clamp(*size, 8.0, 200.0);

    if (selected) {
        if (const qsizetype index = indexOf(selected->id); index >= 0) {
            const Annotation& mark = m_annotations[index];
            const bool unchanged = style == mark.textStyle.value_or(AnnotationTextStyle{}) && (!ink || *ink == mark.ink)
                                   && (!size || *size == mark.fontSize());
            // Leaving here keeps an empty step out of the undo history.
            if (unchanged) return;
            Annotation restyled = mark;
            restyled.textStyle = style;
            if (ink) restyled.ink = *ink;
            // The mark keeps its text size in the width, at a fifth: a size of 40 is stored as 8.
            if (size) restyled.width = *size / 5;
            // The undo step must be taken while the list still holds the old mark. The edits so
            // far went to a copy.
            checkpoint();
            replaceAnnotation(index, restyled.fittingText(std::nullopt, std::nullopt));
            setInfo(QStringLiteral("Updated text style. Double-click to edit the words."));
        }
    }
    // Reached after restyling a box too, so the document's text style, ink and size follow the box
    // just changed.
    setTextStyle(style);
    if (ink) setInk(*ink);
    if (size) setTextSize(*size);
}

void EditorDocument::applyTextAppearance(TextAppearance appearance)
{
    // The appearance brings its own ink, which replaces the current one; the size stays.
    changeTextStyle([appearance](AnnotationTextStyle& style) { style.appearance = appearance; }, TextAppearanceLook::ink(appearance),
                    std::nullopt);
}

bool EditorDocument::handleTextStyleKey(const QKeyEvent& event)
{
    const std::optional<Annotation> selected = selectedAnnotation();
    if (!selected || selected->tool != EditTool::text || m_processingPixels) return false;
    // Only these four modifiers count, so a keypad flag does not matter, while Ctrl+Shift+B is
    // left unhandled.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::ControlModifier) return false;
    switch (event.key()) {
    case Qt::Key_B:
        // Any weight other than bold turns bold, and bold turns regular.
        changeTextStyle([](AnnotationTextStyle& style) { style.weight = style.weight == TextWeight::bold ? TextWeight::regular : TextWeight::bold; },
                        std::nullopt, std::nullopt);
        return true;
    case Qt::Key_I:
        changeTextStyle([](AnnotationTextStyle& style) { style.italic = !style.italic; }, std::nullopt, std::nullopt);
        return true;
    case Qt::Key_U:
        changeTextStyle([](AnnotationTextStyle& style) { style.underline = !style.underline; }, std::nullopt, std::nullopt);
        return true;
    default:
        return false;
    }
}

} // namespace vesk
