#include "platform/WindowFit.h"

#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// What a window manager adds around a window that has not been shown yet: a title bar and thin borders.
constexpr QMargins frameAllowance(4, 48, 4, 4);

const QString fittedContent = QStringLiteral("fittedContent");

} // namespace

QMargins WindowFit::frame(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    if (!window.isWindow() || outer == inner) return frameAllowance;
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QSize WindowFit::room(const QWidget& widget)
{
    const QScreen* display = widget.screen();
    if (!display) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return display->availableGeometry().marginsRemoved(frameAllowance).size().expandedTo(QSize(1, 1));
}

void WindowFit::centre(QWidget& window, const QSize& size)
{
    place(window, size, std::nullopt);
}

void WindowFit::keepOnScreen(QWidget& window, const QSize& size)
{
    place(window, size, window.pos());
}

void WindowFit::place(QWidget& window, const QSize& size, std::optional<QPoint> at)
{
    const QScreen* display = window.screen();
    if (!display) {
        window.resize(size);
        return;
    }
    const QRect area = display->availableGeometry();
    const QMargins margins = frame(window);
    const QSize room = area.marginsRemoved(margins).size().expandedTo(QSize(1, 1));
    scrollWhenLargerThan(window, room);
    window.resize(size.boundedTo(room));
    QRect outer = QRect(QPoint(), window.size()).marginsAdded(margins);
    if (at) outer.moveTopLeft(*at);
    else outer.moveCenter(area.center());
    // Inside the area; the title bar stays on the screen, however little room there is.
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
    window.move(outer.topLeft());
}

void WindowFit::scrollWhenLargerThan(QWidget& window, const QSize& room)
{
    if (window.findChild<QScrollArea*>(fittedContent, Qt::FindDirectChildrenOnly)) return;
    auto* main = qobject_cast<QMainWindow*>(&window);
    QWidget* content = main ? main->centralWidget() : nullptr;
    QLayout* layout = window.layout();
    if (!layout || (main && !content)) return;
    // The layout's cached least size lags behind content put in after it was laid out.
    layout->invalidate();
    const QSize needed = window.minimumSizeHint();
    if (needed.width() <= room.width() && needed.height() <= room.height()) return;
    // Content that needs more than the screen has scrolls inside a window that fits.
    auto* scroller = new QScrollArea;
    scroller->setObjectName(fittedContent);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setFocusPolicy(Qt::NoFocus);
    if (main) {
        main->takeCentralWidget();
        scroller->setWidget(content);
        main->setCentralWidget(scroller);
    } else {
        // A dialog's laid-out controls move, layout and all, into the scrolled page.
        auto* page = new QWidget;
        page->setLayout(layout);
        scroller->setWidget(page);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroller);
    }
    // The least size that counts from now on is the scroller's, not the one laid down before.
    window.layout()->activate();
}

} // namespace vesk
