#pragma once

#include "editor/document/EditTool.h"

#include <QList>
#include <QString>

namespace vesk {

class EditorDocument;

// What the editor's context bar shows for the document's current state, decided from one value, the
// effective tool: the selected mark's tool when a mark is selected, else the document's tool. A selected
// arrow thus shows the arrow controls while the select tool is active, and they then change the selection.
struct ContextBarContent {
    // The one group of tool controls, chosen in this order: crop, any tool drawing with ink, select, smart
    // selection, pixelate, image, and the tool's hint for the rest.
    enum class Group { crop, marking, selectionHint, smartSelect, pixelateNote, imageNote, hint };

    EditTool tool = EditTool::select;
    QString title;
    Group group = Group::hint;
    // The text of the hint and note groups.
    QString note;

    // Parts of the marking group. The highlight tool has the highlight slot in place of the width menu: the
    // smart highlight controls while the highlight tool itself is active, else the selected mark's kind.
    bool highlightSlot = false;
    bool smartHighlightControls = false;
    QString highlightKind;
    bool widthMenu = false;
    bool textStyle = false;
    bool arrowControls = false;
    bool smoothSwitch = false;
    bool shapeStyle = false;

    // "Crop" and "Copy area" of smart selection, while there is a region.
    bool regionButtons = false;
    bool zoomGroup = false;
    bool flexibleSpace = true;
    bool selectionButtons = false;
    bool details = false;

    static EditTool effectiveTool(const EditorDocument& doc);
    static ContextBarContent of(const EditorDocument& doc);

    // The width menu's label value: 0 or 1 fraction digits in the locale ("5", "2.5").
    static QString widthText(double value);
    // The menu's choices in points: the text sizes for text, else the line widths.
    static const QList<int>& lineWidths();
    static const QList<int>& textSizes();
};

} // namespace vesk
