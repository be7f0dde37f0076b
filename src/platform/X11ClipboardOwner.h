#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vesk {

// Holds content on the CLIPBOARD selection over a connection to the X server of its own and serves it from a
// thread of its own, so another program reading a large picture never waits on the thread that serves the
// windows. Offers the given types beside TARGETS, TIMESTAMP and MULTIPLE; large data goes out incrementally in
// modest pieces. Another client taking the clipboard ends the offer quietly. At its end, while it still holds
// the clipboard, it asks a clipboard manager, if one runs, to keep the content, and serves it until the
// manager answers or a few seconds pass.
class X11ClipboardOwner {
public:
    // An empty display name means DISPLAY. `lost` is called on the owner's thread when another client takes
    // the clipboard from it. Throws PlatformError when no X server answers.
    X11ClipboardOwner(const QString& display, std::function<void()> lost);
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    // One type offered, named as X names it (image/png, UTF8_STRING ...), and its bytes.
    struct Format {
        QByteArray type;
        QByteArray data;
    };

    // Takes the clipboard with these types, in this order; returns once the X server has made this the owner,
    // or failed to.
    bool offer(const QList<Format>& formats);
    // Whether the clipboard is still this owner's, as far as its thread has heard.
    bool owns() const;

private:
    class Server;
    std::unique_ptr<Server> server_;
};

} // namespace vesk
