#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace vesk {

class VeskWindow;

// Keeps free-standing windows alive until they close, then releases them on the next turn of the event loop.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    static WindowRegistry& shared();

    // Keeps the window until it closes; a window kept twice is listed twice. Returns the window.
    VeskWindow* keep(VeskWindow* window);

    QList<QPointer<VeskWindow>> windows() const { return windows_; }

private:
    QList<QPointer<VeskWindow>> windows_;
};

} // namespace vesk
