#include "ui/PopupWait.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace vesk {

namespace {

// Calls back once, when the pop-up hides or goes, and then goes itself.
class PopupClosing : public QObject {
public:
    PopupClosing(QWidget* popup, std::function<void()> closed)
        : closed_(std::move(closed))
    {
        popup->installEventFilter(this);
        connect(popup, &QObject::destroyed, this, &PopupClosing::done);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) done();
        return false;
    }

private:
    void done()
    {
        if (!closed_) return;
        const std::function<void()> closed = std::exchange(closed_, {});
        deleteLater();
        closed();
    }

    std::function<void()> closed_;
};

} // namespace

void PopupWait::then(QObject* context, std::function<void()> work)
{
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return work();
    const QPointer<QObject> guard(context);
    new PopupClosing(popup, [guard, work = std::move(work)] {
        // From the event loop: the menu finishes closing and runs the row chosen first. Another menu may be open
        // still (the one a submenu came from).
        if (guard) QTimer::singleShot(0, guard, [guard, work] { PopupWait::then(guard, work); });
    });
}

} // namespace vesk
