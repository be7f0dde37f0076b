#include "support/FocusVisibility.h"

#include "support/Contrast.h"
#include "support/WidgetPath.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace vesk::test {

namespace {

// The part of the control in view, in the window: what its parents and scroll areas leave of it.
QRect shownPart(QWidget* window, QWidget* control)
{
    QRect shown(control->mapTo(window, QPoint(0, 0)), control->size());
    for (QWidget* parent = control->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    }
    return shown & window->rect();
}

// The window's picture where the control shows, with a little room around it for rings drawn outside.
QImage around(QWidget* window, const QRect& shown)
{
    return window->grab(shown.adjusted(-3, -3, 3, 3) & window->rect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the two pictures differ by at least 3:1.
qsizetype contrastingChanges(const QImage& with, const QImage& without)
{
    if (with.size() != without.size()) return with.width() * with.height();
    qsizetype changed = 0;
    for (int y = 0; y < with.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x) {
            if (a[x] != b[x] && contrast(a[x], b[x]) >= 3) ++changed;
        }
    }
    return changed;
}

} // namespace

QStringList controlsWithoutVisibleFocus(QWidget* window)
{
    // Through the platform as well, so that no activation still on its way from an earlier window wins.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window)) return {QStringLiteral("(the window never became active)")};
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QCoreApplication::processEvents();
    QStringList unseen;
    QList<QWidget*> visited;
    for (int step = 0; step < 200; ++step) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before ? before : window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget* control = QApplication::focusWidget();
        // The window itself holding the focus is no control to show it on.
        if (!control || control == window || visited.contains(control)) break;
        if (control == before) {
            unseen.append(widgetPath(control, window) + QStringLiteral(" keeps the Tab key"));
            break;
        }
        visited.append(control);
        // Both pictures are taken where the control shows now, after any scrolling that brought it into view.
        const QRect shown = shownPart(window, control);
        if (shown.isEmpty()) {
            unseen.append(widgetPath(control, window) + QStringLiteral(" takes the focus out of view"));
            continue;
        }
        const QImage with = around(window, shown);
        control->clearFocus();
        QCoreApplication::processEvents();
        const QImage without = around(window, shown);
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const qreal ratio = with.devicePixelRatio();
        const qsizetype needed = qsizetype((shown.width() + shown.height()) * ratio);
        const qsizetype seen = contrastingChanges(with, without);
        if (seen < needed) {
            unseen.append(QStringLiteral("%1 (%2 of %3 pixels change by 3:1)").arg(widgetPath(control, window)).arg(seen).arg(needed));
        }
    }
    return unseen;
}

} // namespace vesk::test
