/*
 * Describes the editor tools through one table with a row per tool. Looking a tool up uses the
 * enum's number as the row index, while looking a name up scans the rows. Hints are kept apart in
 * a switch, because several tools share a text and one hint is built at run time. JSON reading and
 * writing go through the same names as the table.
 */
#include "editor/document/EditTool.h"

#include <QKeySequence>

namespace vesk::EditTools {

namespace {

// One tool's fixed facts. The strings point at literals, so a row owns nothing and stays valid for
// the whole run.
struct Entry {
    EditTool tool;
    const char* raw;
    const char* label;
    const char* symbol;
    const char* shortcut; // empty: none
    bool usesInk;
};

// The common hints; the rest are written out in hint().
const char* const dragToAnnotate = "Drag to annotate. Hold Shift to constrain.";
// The degree sign is not ASCII, so this text has to be decoded as UTF-8, as hint() does.
const char* const dragToDraw = "Drag to draw. Hold Shift for 45° angles.";

// The rows must stay in EditTool order, because entry() uses the enum's number as the index: arrow
// is 3 and reads the fourth row. A row out of place would give a tool another one's name, label
// and shortcut.
const Entry entries[] = {
    {EditTool::select, "select", "Move", "cursorarrow", "v", false},
    {EditTool::image, "image", "Add image", "photo.on.rectangle.angled", "", false},
    {EditTool::magnify, "magnify", "Magnified callout", "plus.magnifyingglass", "m", true},
    {EditTool::arrow, "arrow", "Arrow", "arrow.up.right", "a", true},
    {EditTool::line, "line", "Line", "line.diagonal", "l", true},
    {EditTool::rectangle, "rectangle", "Rectangle", "rectangle", "r", true},
    {EditTool::ellipse, "ellipse", "Ellipse", "circle", "o", true},
    {EditTool::text, "text", "Text", "textformat", "t", true},
    {EditTool::pen, "pen", "Draw", "pencil.tip", "p", true},
    {EditTool::highlight, "highlight", "Highlight", "highlighter", "h", true},
    {EditTool::number, "number", "Steps", "1.circle", "n", true},
    {EditTool::spotlight, "spotlight", "Spotlight", "light.max", "", false},
    {EditTool::redact, "redact", "Redact", "rectangle.fill", "x", false},
    {EditTool::pixelate, "pixelate", "Pixelate", "square.grid.3x3.fill", "", false},
    {EditTool::erase, "erase", "Erase object", "eraser", "", false},
    {EditTool::smartSelect, "smartSelect", "Smart selection", "wand.and.rays", "", false},
    {EditTool::crop, "crop", "Crop", "crop", "c", false},
    {EditTool::ruler, "ruler", "Ruler", "ruler", "", true},
    {EditTool::color, "color", "Pick color", "eyedropper", "", false},
};

// Does no range check, so the value must be one of the declared tools.
const Entry& entry(EditTool tool)
{
    return entries[static_cast<int>(tool)];
}

} // namespace

const QList<EditTool>& allCases()
{
    // Built once, on first use, from the table, so the list cannot drift from the rows.
    static const QList<EditTool> cases = [] {
        QList<EditTool> list;
        for (const Entry& e : entries) list.append(e.tool);
        return list;
    }();
    return cases;
}

QString rawValue(EditTool tool)
{
    return QString::fromLatin1(entry(tool).raw);
}

std::optional<EditTool> fromRawValue(const QString& text)
{
    for (const Entry& e : entries) {
        // Goes by the row's own tool field rather than its position. The comparison is
        // case-sensitive, so "Arrow" finds nothing and "arrow" does.
        if (text == QLatin1String(e.raw)) return e.tool;
    }
    return std::nullopt;
}

QString label(EditTool tool)
{
    // Labels are decoded as UTF-8 and may hold any character; names, symbols and shortcuts are
    // decoded as Latin-1 and should stay plain ASCII.
    return QString::fromUtf8(entry(tool).label);
}

QString symbol(EditTool tool)
{
    return QString::fromLatin1(entry(tool).symbol);
}

std::optional<QString> shortcut(EditTool tool)
{
    const char* key = entry(tool).shortcut;
    // An empty string in the table means no shortcut, and callers get none rather than an empty
    // key.
    if (*key == '\0') return std::nullopt;
    return QString::fromLatin1(key);
}

QString hint(EditTool tool)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point at
    // a new tool that has no hint.
    switch (tool) {
    case EditTool::select:
        // The key combination is written the way the platform shows it, for instance Ctrl+D on
        // Windows, so it cannot be part of the fixed text.
        return QStringLiteral("Select an annotation to move it or change its style · %1 to duplicate.")
            .arg(QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText));
    case EditTool::magnify:
        return QStringLiteral("Drag around a detail to magnify it.");
    case EditTool::arrow:
        return QStringLiteral("Drag to draw. Hold Shift for 45° angles. Select an arrow to bend its middle handle.");
    case EditTool::line:
    case EditTool::ruler:
        return QString::fromUtf8(dragToDraw);
    case EditTool::image:
    case EditTool::rectangle:
    case EditTool::ellipse:
    case EditTool::spotlight:
        return QString::fromUtf8(dragToAnnotate);
    case EditTool::text:
        return QStringLiteral("Click on the image and type. Double-click text to edit it.");
    case EditTool::pen:
        return QStringLiteral("Draw freely or click for a dot. Turn on Smooth for softer curves.");
    case EditTool::highlight:
        return QStringLiteral("Click a word or drag across text lines · Hold Alt for a freehand rectangle.");
    case EditTool::number:
        return QStringLiteral("Click to add a numbered step.");
    case EditTool::redact:
        return QStringLiteral("Drag to cover sensitive details with a solid mask.");
    case EditTool::pixelate:
        return QStringLiteral("Drag to pixelate. Use Cover for private information.");
    case EditTool::erase:
        return QStringLiteral("Drag around an object on a plain background.");
    case EditTool::smartSelect:
        return QStringLiteral("Click a flat-color area to select its bounds.");
    case EditTool::crop:
        return QStringLiteral("Drag handles to resize or inside to move · Enter to apply · Esc to cancel");
    case EditTool::color:
        return QStringLiteral("Click a pixel to copy its hex color.");
    }
    return {};
}

bool usesInk(EditTool tool)
{
    return entry(tool).usesInk;
}

Json::Ordered toJson(EditTool tool)
{
    return entry(tool).raw;
}

EditTool fromJson(const Json::Ordered& value, const char* key)
{
    // The JSON value must be a string first and a known name second; an unknown one is reported
    // under the caller's key.
    const auto tool = fromRawValue(Json::string(value, key));
    if (!tool) Json::throwWrongType(key, "the name of an editor tool");
    return *tool;
}

} // namespace vesk::EditTools
