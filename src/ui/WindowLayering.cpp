#include "ui/WindowLayering.h"

#include "platform/screen/WindowLayers.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vesk {

void WindowLayering::install()
{
    static WindowLayering* filter = nullptr;
    if (filter) return;
    filter = new WindowLayering(qApp);
    qApp->installEventFilter(filter);
}

bool WindowLayering::eventFilter(QObject* watched, QEvent* event)
{
    // A widget's show event comes before its window is mapped: the layer is set in time for the map.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !widget->windowHandle()) return false;
    const Qt::WindowFlags flags = widget->windowFlags();
    const Qt::WindowType type = widget->windowType();
    // Overlays and menus bypass the stacking altogether.
    if (flags & Qt::X11BypassWindowManagerHint || type == Qt::Popup || type == Qt::ToolTip) return false;
    if (type == Qt::Dialog || type == Qt::Sheet) {
        WindowLayers::shared().keep(widget->windowHandle(), WindowLayers::Layer::dialog);
    } else if (flags & Qt::WindowStaysOnTopHint) {
        WindowLayers::shared().keep(widget->windowHandle(), WindowLayers::Layer::floating);
    }
    return false;
}

} // namespace vesk
