#include "platform/WindowFit.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
    if (!window.isWindow()) return frameAllowance;
    const auto framed = [](const QWidget& shown) -> std::optional<QMargins> {
        const QRect outer = shown.frameGeometry();
        const QRect inner = shown.geometry();
        if (outer == inner) return std::nullopt;
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    if (const auto own = framed(window)) return *own;
    // A dialog not framed yet gets the frame of the window that asked for it, where that is known.
    const QWidget* asking = QApplication::activeWindow();
    if (qobject_cast<const QDialog*>(&window) && asking && asking != &window) {
        if (const auto theirs = framed(*asking)) return *theirs;
    }
    return frameAllowance;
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

QScreen* WindowFit::askingScreen()
{
    const QWidget* asking = QApplication::activeWindow();
    return asking ? asking->screen() : QGuiApplication::screenAt(QCursor::pos());
}

void WindowFit::centreOnAskingScreen(QWidget& dialog, const QSize& size)
{
    if (QScreen* display = askingScreen()) dialog.setScreen(display);
    centre(dialog, size);
}

bool WindowFit::scrolls(const QWidget& window)
{
    return window.findChild<QScrollArea*>(fittedContent, Qt::FindDirectChildrenOnly) != nullptr;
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
    window.resize(fittedSize(window, size, room));
    QRect outer = QRect(QPoint(), window.size()).marginsAdded(margins);
    if (at) outer.moveTopLeft(*at);
    else outer.moveCenter(area.center());
    // Inside the area; the title bar stays on the screen, however little room there is.
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
    window.move(outer.topLeft());
}

QSize WindowFit::fittedSize(const QWidget& window, const QSize& size, const QSize& room)
{
    const QSize given = size.boundedTo(room);
    const auto* scroller = window.findChild<QScrollArea*>(fittedContent, Qt::FindDirectChildrenOnly);
    const QWidget* page = scroller ? scroller->widget() : nullptr;
    if (!page) return given;
    const QSize least = page->minimumSizeHint().expandedTo(page->minimumSize());
    const int needed = page->hasHeightForWidth() ? page->heightForWidth(given.width()) : least.height();
    const int bar = scroller->verticalScrollBar()->sizeHint().width();
    // A page cut short in height keeps its least width beside the bar where there is room, so that it
    // does not scroll both ways.
    if (needed <= given.height() || least.width() + bar > room.width()) return given;
    return QSize(std::max(given.width(), least.width() + bar), given.height());
}

void WindowFit::scrollWhenLargerThan(QWidget& window, const QSize& room)
{
    if (scrolls(window)) return;
    auto* main = qobject_cast<QMainWindow*>(&window);
    QWidget* content = main ? main->centralWidget() : nullptr;
    QLayout* layout = window.layout();
    if (!layout || (main && !content)) return;
    // The layout's cached least size lags behind content put in after it was laid out.
    layout->invalidate();
    // A dialog that fixed its size to its content needs that size, whatever its parts would ask for.
    const bool fixed = window.minimumSize() == window.maximumSize();
    const QSize needed = fixed ? window.minimumSize() : window.minimumSizeHint().expandedTo(window.minimumSize());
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
        // A page held at one size keeps bars it no longer needs when the window grows: it may grow too.
        if (layout->sizeConstraint() == QLayout::SetFixedSize) layout->setSizeConstraint(QLayout::SetMinimumSize);
        scroller->setWidget(page);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroller);
    }
    // The least size that counts from now on is the scroller's, not the one laid down before.
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.layout()->activate();
}

} // namespace vesk
