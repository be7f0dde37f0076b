#pragma once

#include "platform/Clipboard.h"

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <thread>

namespace vesk::test {

// A clipboard manager on an X connection and a thread of its own, as desktops run one: it owns
// CLIPBOARD_MANAGER and, the first time a program asks it to keep the clipboard, reads the clipboard's picture
// and answers.
class ClipboardManager {
public:
    explicit ClipboardManager(const QString& display);
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    // Whether it holds CLIPBOARD_MANAGER.
    bool isRunning() const { return running_; }

    struct Outcome {
        // The request's target as X names it (SAVE_TARGETS); empty when nobody asked.
        QByteArray asked;
        Clipboard::Content saved;
    };
    // Stops listening and returns what it was asked and kept, once an answer under way is sent.
    Outcome finish();

private:
    const QString display_;
    xcb_connection_t* connection_ = nullptr;
    bool running_ = false;
    std::atomic<bool> asked_{false};
    Outcome outcome_;
    std::thread thread_;
};

} // namespace vesk::test
