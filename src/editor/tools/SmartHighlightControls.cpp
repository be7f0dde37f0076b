/*
 * Sets up a bare widget under a fixed object name, with no child controls.
 */
#include "editor/tools/SmartHighlightControls.h"

namespace vesk {

SmartHighlightControls::SmartHighlightControls(EditorDocument&, SmartHighlightModel&, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("smartHighlightControls"));
}

} // namespace vesk
