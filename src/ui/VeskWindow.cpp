/*
 * Centres a window, brings it to the front and lets it refuse a close.
 */
#include "ui/VeskWindow.h"

#include "platform/WindowFit.h"
#include "ui/PopupWait.h"

#include <QCloseEvent>

namespace vesk {

void VeskWindow::centre(const QSize& contentSize)
{
    WindowFit::centre(*this, contentSize);
}

void VeskWindow::bringToFront()
{
    PopupWait::then(this, [this] {
        // show() alone would leave a minimised window minimised.
        if (isMinimized()) showNormal();
        show();
        raise();
        activateWindow();
    });
}

void VeskWindow::closeEvent(QCloseEvent* event)
{
    if (!prepareToClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // A refused close has already returned above, so listeners do not hear of it.
    Q_EMIT willClose();
}

} // namespace vesk
