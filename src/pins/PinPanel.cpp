#include "pins/PinPanel.h"

#include "platform/screen/FloatingWindow.h"
#include "ui/RefreshCoalescer.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

namespace vesk {

PinPanel::PinPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , frameReport_(new RefreshCoalescer([this] { tellFrame(); }, this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // See-through only where a compositor blends it; otherwise the view paints its own surface.
    if (FloatingWindow::translucent()) setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(minimum);
    winId();
    FloatingWindow::showOnAllDesktops(windowHandle());
    windowHandle()->installEventFilter(this);
}

void PinPanel::apply(const QRect& frame, bool locked)
{
    if (!configured_ || locked != positionLocked_) {
        positionLocked_ = locked;
        // Switched on the platform window: changing the widget's flags would hide and re-create it.
        windowHandle()->setFlag(Qt::WindowTransparentForInput, locked);
        windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, locked);
        if (locked && isActiveWindow()) {
            if (QWidget* focus = focusWidget()) focus->clearFocus();
        }
        configured_ = true;
        ++lockChanges_;
    }
    if (aspect_ != frame.size()) aspect_ = frame.size();
    applied_ = frame;
    if (geometry() != frame) {
        setGeometry(frame);
        update();
    }
}

void PinPanel::setContent(QWidget* content)
{
    content_ = content;
    if (content_->parentWidget() != this) content_->setParent(this);
    content_->setGeometry(rect());
}

void PinPanel::dispose()
{
    disposing_ = true;
    didMoveFrame = nullptr;
    onClose = nullptr;
    onKey = nullptr;
    close();
    deleteLater();
}

bool PinPanel::event(QEvent* event)
{
    // Pin keys win over application shortcuts while the pin has the focus.
    if (event->type() == QEvent::ShortcutOverride && onKey && onKey(*static_cast<QKeyEvent*>(event))) {
        keyHandled_ = true;
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool PinPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // A pin mapped locked (restored so, or shown again) must pass clicks from its first frame on, through
        // the frame a window manager put around it as well.
        if (positionLocked_ && !clickThroughAnnounced_) {
            clickThroughAnnounced_ = true;
            FloatingWindow::announceClickThrough(windowHandle());
        }
        // Where the window manager left it once it is on the screen counts; its steps on the way there do not.
        if (!exposed_) {
            exposed_ = true;
            placeUnchecked_ = true;
            reportFrame();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PinPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    clickThroughAnnounced_ = false;
    exposed_ = false;
}

void PinPanel::closeEvent(QCloseEvent* event)
{
    // A close the window system asks for is the user's: it closes the pin. Vesk closing its windows when it
    // quits, or the controller disposing of the panel, only closes the window.
    if (disposing_ || !event->spontaneous()) {
        event->accept();
        return;
    }
    event->ignore();
    if (onClose) onClose();
}

void PinPanel::keyPressEvent(QKeyEvent* event)
{
    if (std::exchange(keyHandled_, false) || (onKey && onKey(*event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    reportFrame();
}

void PinPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
    reportFrame();
}

void PinPanel::reportFrame()
{
    // A move onto another display comes first in the old display's coordinates (at a scale factor, a place
    // on no display at all) and is put right once the display change that follows it is in: the frame is
    // read when the window system's events of this turn are all handled. A window on its way onto the
    // screen is where the window manager is putting it, not where the user moved it.
    if (exposed_) frameReport_->schedule();
}

void PinPanel::tellFrame()
{
    // The frame this panel was given comes back from the window system later; only the user's frames count.
    const bool placeUnchecked = std::exchange(placeUnchecked_, false);
    if (geometry() == applied_ || !didMoveFrame) return;
    // Qt asks the server where a framed window is when it handles a notice of its geometry. Handled while the
    // window manager is still framing the window, the answer is where the new frame was made, and no later
    // notice puts it right. Asked again now, the server's answer corrects Qt and is no move of the user's.
    if (placeUnchecked) {
        const std::optional<QPoint> real = FloatingWindow::position(windowHandle());
        if (real && *real != geometry().topLeft()) {
            setGeometry(QRect(*real, size()));
            return;
        }
    }
    didMoveFrame(geometry());
}

} // namespace vesk
