#include "ui/VeskWindow.h"

#include <QCloseEvent>
#include <QScreen>
#include <QScrollArea>

namespace vesk {

namespace {

// What a window manager adds around a window that has not been shown yet: a title bar and thin borders.
constexpr QMargins frameAllowance(4, 48, 4, 4);

} // namespace

QMargins VeskWindow::frameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer == inner) return frameAllowance;
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QSize VeskWindow::room(const QWidget* widget)
{
    const QScreen* display = widget->screen();
    if (!display) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return display->availableGeometry().marginsRemoved(frameAllowance).size().expandedTo(QSize(1, 1));
}

void VeskWindow::centre(const QSize& contentSize)
{
    const QScreen* display = screen();
    if (!display) {
        resize(contentSize);
        return;
    }
    const QRect area = display->availableGeometry();
    const QMargins frame = frameMargins();
    const QSize room = area.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    scrollWhenLargerThan(room);
    resize(contentSize.boundedTo(room));
    QRect outer = QRect(QPoint(), size()).marginsAdded(frame);
    outer.moveCenter(area.center());
    // The title bar stays on the screen, however little room there is.
    outer.moveTopLeft(QPoint(std::max(outer.left(), area.left()), std::max(outer.top(), area.top())));
    move(outer.topLeft());
}

void VeskWindow::scrollWhenLargerThan(const QSize& room)
{
    QWidget* content = centralWidget();
    if (!content || content->objectName() == QLatin1String("fittedContent")) return;
    // The window's own hint lags behind content put in after it was shown.
    const QSize needed = minimumSizeHint().expandedTo(content->minimumSizeHint()).expandedTo(minimumSize());
    if (needed.width() <= room.width() && needed.height() <= room.height()) return;
    // Content that needs more than the screen has scrolls inside a window that fits.
    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("fittedContent"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setFocusPolicy(Qt::NoFocus);
    takeCentralWidget();
    scroller->setWidget(content);
    setCentralWidget(scroller);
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
