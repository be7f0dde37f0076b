/*
 * Turns the document's current state into a plain description of the context bar. of() settles the
 * effective tool first, picks a single group from it and then sets the parts that stand outside
 * the groups. It takes the document as const and keeps nothing between calls, so callers simply
 * compute it afresh.
 */
#include "editor/views/ContextBarContent.h"

#include "editor/document/EditorDocument.h"

#include <QLocale>

#include <cmath>

namespace vesk {

// of() applies the same rule inline because it needs the mark as well. The two must stay in step,
// since ContextBar::chooseWidth() uses this one to act on a menu that of() made visible.
EditTool ContextBarContent::effectiveTool(const EditorDocument& doc)
{
    const std::optional<Annotation> selected = doc.selectedAnnotation();
    return selected ? selected->tool : doc.tool();
}

ContextBarContent ContextBarContent::of(const EditorDocument& doc)
{
    ContextBarContent content;
    const std::optional<Annotation> selected = doc.selectedAnnotation();
    const EditTool tool = selected ? selected->tool : doc.tool();
    content.tool = tool;
    content.title = tool == EditTool::redact ? QStringLiteral("Solid cover") : EditTools::label(tool);

    if (tool == EditTool::crop) {
        content.group = Group::crop;
    } else if (EditTools::usesInk(tool)) {
        content.group = Group::marking;
        content.highlightSlot = tool == EditTool::highlight;
        if (content.highlightSlot) {
            // This asks the document's tool, not the effective one: with the select tool active
            // and a text highlight selected, the slot shows "Text highlight" in place of the
            // controls.
            content.smartHighlightControls = doc.tool() == EditTool::highlight;
            if (!content.smartHighlightControls) {
                content.highlightKind = selected && selected->highlightRects ? QStringLiteral("Text highlight")
                                                                             : QStringLiteral("Rectangle");
            }
        }
        content.widthMenu = !content.highlightSlot;
        content.textStyle = tool == EditTool::text;
        content.arrowControls = tool == EditTool::arrow;
        content.smoothSwitch = tool == EditTool::pen;
        content.shapeStyle = tool == EditTool::rectangle || tool == EditTool::ellipse;
    } else if (tool == EditTool::select) {
        content.group = Group::selectionHint;
        content.note = QStringLiteral("Click an annotation to edit it");
    } else if (tool == EditTool::smartSelect) {
        content.group = Group::smartSelect;
        content.regionButtons = doc.regionSelection().has_value();
    } else if (tool == EditTool::pixelate) {
        content.group = Group::pixelateNote;
        content.note = QStringLiteral("Use solid cover for private information");
    } else if (tool == EditTool::image) {
        content.group = Group::imageNote;
        content.note = QStringLiteral("Drag to move · Corners to resize");
    } else {
        content.group = Group::hint;
        content.note = EditTools::hint(tool);
    }

    content.zoomGroup = tool == EditTool::magnify && !doc.selectedMagnifier();
    // CropControls has a stretch of its own, so the bar's spare width is left to it.
    content.flexibleSpace = tool != EditTool::crop;
    content.selectionButtons = selected.has_value();
    content.details = selected && doc.selectedResizable();
    return content;
}

QString ContextBarContent::widthText(double value)
{
    // Rounded first, so that the digit count fits the rounded number: 4.04 becomes 4 and shows no
    // fraction, 2.46 becomes 2.5 and shows one digit.
    const double tenths = std::round(value * 10) / 10;
    return QLocale().toString(tenths, 'f', tenths == std::trunc(tenths) ? 0 : 1);
}

const QList<int>& ContextBarContent::lineWidths()
{
    static const QList<int> widths{2, 4, 6, 10, 16};
    return widths;
}

const QList<int>& ContextBarContent::textSizes()
{
    static const QList<int> sizes{8, 12, 16, 18, 24, 32, 40, 48, 64, 80, 120, 160, 200};
    return sizes;
}

} // namespace vesk
