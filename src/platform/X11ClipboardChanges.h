#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

namespace vesk {

// Each change of the CLIPBOARD's holder as the X server reports it on the application's own connection, the one
// the key and button presses come in on: a change is told before any press that came after it is handled, however
// late another thread hears of it. Main thread only.
class X11ClipboardChanges : public QAbstractNativeEventFilter {
public:
    // Watches through `window`, of any client: the news comes addressed to it while it lives. `changed` gets
    // the new holder's window, or none when the clipboard was left empty. Tells nothing where the application
    // has no X connection or the X server no XFixes.
    X11ClipboardChanges(std::uint32_t window, std::function<void(std::uint32_t holder)> changed);
    X11ClipboardChanges(const X11ClipboardChanges&) = delete;
    X11ClipboardChanges& operator=(const X11ClipboardChanges&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint8_t notifyType_ = 0;
    const std::uint32_t window_;
    const std::function<void(std::uint32_t)> changed_;
};

} // namespace vesk
