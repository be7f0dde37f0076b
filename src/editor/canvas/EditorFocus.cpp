#include "editor/canvas/EditorFocus.h"

#include "editor/canvas/CanvasScrollView.h"

#include <QApplication>

namespace vesk::EditorFocus {

void resign(QWidget* inside)
{
    if (!inside) return;
    QWidget* window = inside->window();
    const auto* view = window->findChild<CanvasScrollView*>();
    QWidget* canvas = view ? view->widget() : nullptr;
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window && focus != canvas) focus->clearFocus();
    if (canvas && window->isActiveWindow()) canvas->setFocus(Qt::OtherFocusReason);
}

} // namespace vesk::EditorFocus
