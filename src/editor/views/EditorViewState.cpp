/*
 * Holds the values one editor's views share and tells listeners when one changes. A setter returns
 * early if nothing changed; otherwise it stores the value first and then emits, so a listener
 * reads the new one. The early return also lets a listener call a setter with the same value
 * without starting a loop.
 */
#include "editor/views/EditorViewState.h"

#include "editor/canvas/EditorZoomState.h"

namespace vesk {

namespace {

// Maps 0 to 255 onto 0 to 1 at full opacity: 255, 149, 0 becomes 1, about 0.584, 0.
Ink rgb8(int r, int g, int b)
{
    return Ink{r / 255.0, g / 255.0, b / 255.0, 1};
}

} // namespace

EditorViewState::EditorViewState(EditorZoomState& zoomState, QObject* parent)
    : QObject(parent)
    , m_zoom(zoomState)
{
}

void EditorViewState::setShowInspector(bool show)
{
    if (m_showInspector == show)
        return;
    m_showInspector = show;
    Q_EMIT changed();
}

void EditorViewState::setShowDetails(bool show)
{
    if (m_showDetails == show)
        return;
    m_showDetails = show;
    Q_EMIT changed();
}

void EditorViewState::setResizeWidth(const QString& text)
{
    if (m_resizeWidth == text)
        return;
    m_resizeWidth = text;
    Q_EMIT changed();
}

// Snapshots are not compared: replacing one with an equal one still emits. Only clearing an
// already empty value is silent.
void EditorViewState::setComparison(std::optional<ComparisonSnapshot> snapshot)
{
    if (!m_comparison && !snapshot)
        return;
    m_comparison = std::move(snapshot);
    Q_EMIT changed();
}

void EditorViewState::setToolPopover(std::optional<QString> title)
{
    if (m_toolPopover == title)
        return;
    m_toolPopover = std::move(title);
    Q_EMIT changed();
}

void EditorViewState::setMoreTools(bool open)
{
    if (m_moreTools == open)
        return;
    m_moreTools = open;
    Q_EMIT changed();
}

const QList<EditorViewState::PaletteColor>& EditorViewState::palette()
{
    // The platform's named colours in their light and dark looks; Mint is the brand's exact sRGB value.
    static const QList<PaletteColor> colors{
        {QStringLiteral("Red"), rgb8(255, 59, 48), rgb8(255, 69, 58)},
        {QStringLiteral("Orange"), rgb8(255, 149, 0), rgb8(255, 159, 10)},
        {QStringLiteral("Yellow"), rgb8(255, 204, 0), rgb8(255, 214, 10)},
        {QStringLiteral("Mint"), Ink{0.48, 0.94, 0.74, 1}, Ink{0.48, 0.94, 0.74, 1}},
        {QStringLiteral("Blue"), rgb8(0, 122, 255), rgb8(10, 132, 255)},
        {QStringLiteral("Purple"), rgb8(175, 82, 222), rgb8(191, 90, 242)},
        {QStringLiteral("White"), Ink{1, 1, 1, 1}, Ink{1, 1, 1, 1}},
        {QStringLiteral("Black"), Ink{0, 0, 0, 1}, Ink{0, 0, 0, 1}},
    };
    return colors;
}

} // namespace vesk
