/*
 * Each setter stores the value before signalling, and signals even when nothing changed.
 */
#include "editor/canvas/EditorZoomState.h"

namespace vesk {

void EditorZoomState::setZoom(std::optional<double> zoom)
{
    m_zoom = zoom;
    Q_EMIT zoomChanged();
}

void EditorZoomState::setActualScale(double scale)
{
    m_actualScale = scale;
    Q_EMIT actualScaleChanged();
}

} // namespace vesk
