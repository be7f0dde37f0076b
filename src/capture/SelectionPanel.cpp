/*
 * Shows a frameless translucent window that carries one content widget and competes with its
 * sibling panels for the keyboard. takeKeyboard records the wish and tries a grab at once; while
 * that fails, a timer repeats the try until it works, is called off or runs out of attempts. A
 * file-wide pointer names the panel that holds the grab, so the panels agree on one owner. The
 * destructor gives the grab back.
 */
#include "capture/SelectionPanel.h"

#include <QVBoxLayout>
#include <QWindow>

namespace vesk {

namespace {

constexpr int grabRetries = 40;
constexpr int grabRetryMilliseconds = 25;

// X gives a client one keyboard grab: a panel that takes it takes it from any other panel.
SelectionPanel* keyboardHolder = nullptr;

} // namespace

SelectionPanel::SelectionPanel(const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
{
    setWindowTitle(title);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grabRetry_.setInterval(grabRetryMilliseconds);
    connect(&grabRetry_, &QTimer::timeout, this, &SelectionPanel::tryGrab);
}

SelectionPanel::~SelectionPanel()
{
    returnKeyboard();
}

void SelectionPanel::setContent(QWidget* content)
{
    content_ = content;
    layout()->addWidget(content);
}

void SelectionPanel::takeKeyboard()
{
    wantsKeyboard_ = true;
    grabAttempts_ = 0;
    activateWindow();
    tryGrab();
}

void SelectionPanel::tryGrab()
{
    if (!wantsKeyboard_ || holdsKeyboard_) return grabRetry_.stop();
    QWindow* window = windowHandle();
    if (window && isVisible() && window->setKeyboardGrabEnabled(true)) {
        // The former holder is only marked as having lost the grab. Ending it there would end the
        // new one too.
        if (keyboardHolder && keyboardHolder != this) keyboardHolder->holdsKeyboard_ = false;
        keyboardHolder = this;
        holdsKeyboard_ = true;
        grabRetry_.stop();
        return;
    }
    // The first try is immediate, then 39 follow 25 ms apart, so it gives up after about a second.
    if (++grabAttempts_ >= grabRetries) return grabRetry_.stop();
    if (!grabRetry_.isActive()) grabRetry_.start();
}

void SelectionPanel::returnKeyboard()
{
    wantsKeyboard_ = false;
    grabRetry_.stop();
    if (!holdsKeyboard_) return;
    holdsKeyboard_ = false;
    keyboardHolder = nullptr;
    // Ending the grab ends it whichever window holds it.
    if (QWindow* window = windowHandle()) window->setKeyboardGrabEnabled(false);
}

void SelectionPanel::enterEvent(QEnterEvent*)
{
    Q_EMIT pointerEntered();
}

} // namespace vesk
