#include "editor/canvas/EditorFocus.h"

#include "editor/canvas/CanvasScrollView.h"

#include "ui/FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vesk::EditorFocus {

void resign(QWidget* inside)
{
    if (!inside) return;
    QWidget* window = inside->window();
    const auto* view = window->findChild<CanvasScrollView*>();
    QWidget* canvas = view ? view->widget() : nullptr;
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window && focus != canvas) {
        const bool typing = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus)
            || qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
        // A control the keyboard user went to keeps the focus, so that Tab goes on from there; the
        // canvas's keys reach the canvas from it all the same.
        if (!typing && FocusRing::shown(focus)) return;
        focus->clearFocus();
    }
    if (canvas && window->isActiveWindow()) canvas->setFocus(Qt::OtherFocusReason);
}

} // namespace vesk::EditorFocus
