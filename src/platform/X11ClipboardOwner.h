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
// modest pieces. Another client taking the clipboard ends the offer quietly. At its end, once the X server has
// answered the latest offer and while it still holds the clipboard, it asks a clipboard manager, if one runs, to
// keep the content, and serves it until the manager answers or a few seconds pass. Requests naming one of its own
// windows as the reader's are refused.
class X11ClipboardOwner {
public:
    // An empty display name means DISPLAY. Called on the owner's thread: `lost` when another client takes the
    // clipboard from it, `settled` once the X server has answered an offer, made this the owner or not (an
    // offer a later one overtook may go unanswered), or as not made when no answer came within a few seconds.
    // Throws PlatformError when no X server answers.
    X11ClipboardOwner(const QString& display, std::function<void()> lost, std::function<void(quint64 offer, bool taken)> settled);
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    // One type offered, named as X names it (image/png, UTF8_STRING ...), and its bytes.
    struct Format {
        QByteArray type;
        QByteArray data;
    };

    // Hands these types, in this order, to the owner's thread, which takes the clipboard with them; returns at
    // once with the offer's number, so the caller never waits on the X server.
    quint64 offer(const QList<Format>& formats);
    // Whether the clipboard is this owner's: from an offer until the X server refuses it or another client
    // takes the clipboard, as far as the owner's thread has heard.
    bool owns() const;
    // The window that holds the clipboard for this owner, as the X server names the holder.
    quint32 window() const;

private:
    class Server;
    std::unique_ptr<Server> server_;
};

} // namespace vesk
