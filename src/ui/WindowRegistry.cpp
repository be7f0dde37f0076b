/*
 * Guarded pointers list the windows; a close signal queues a zero-delay timer that drops the
 * window's entries and deletes it.
 */
#include "ui/WindowRegistry.h"

#include "ui/VeskWindow.h"

#include <QTimer>

namespace vesk {

WindowRegistry& WindowRegistry::shared()
{
    static auto* instance = new WindowRegistry;
    return *instance;
}

VeskWindow* WindowRegistry::keep(VeskWindow* window)
{
    windows_.append(window);
    connect(window, &VeskWindow::willClose, this, [this, closing = QPointer<VeskWindow>(window)] {
        QTimer::singleShot(0, this, [this, closing] {
            if (!closing) return;
            // Duplicate entries go together, so a second timer for the same window removes
            // nothing.
            const auto removed = windows_.removeIf([&](const QPointer<VeskWindow>& kept) { return kept == closing; });
            if (removed > 0) closing->deleteLater();
        });
    });
    return window;
}

} // namespace vesk
