#include "ui/VeskWindow.h"

#include <QCloseEvent>
#include <QScreen>

namespace vesk {

void VeskWindow::centre(const QSize& contentSize)
{
    resize(contentSize);
    if (const auto* display = screen()) {
        auto frame = geometry();
        frame.moveCenter(display->availableGeometry().center());
        move(frame.topLeft());
    }
}

void VeskWindow::bringToFront()
{
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void VeskWindow::closeEvent(QCloseEvent* event)
{
    if (!prepareToClose()) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT willClose();
}

} // namespace vesk
