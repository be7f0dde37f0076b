#pragma once

#include "platform/Clipboard.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace vesk {

// Takes another program's clipboard content over a connection to the X server of its own, so the wait for
// that program and the transfer (incremental for large data) happen on the calling thread, not on the thread
// that serves the windows. The picture types come first: image/png, image/tiff, then any other image/*; a
// text/uri-list is taken beside them.
class X11ClipboardReader {
public:
    struct Limits {
        // Data larger than this is refused unread.
        qint64 maxBytes = 512LL * 1024 * 1024;
        // How long the owner may stay silent at any step before it is taken as not answering.
        std::chrono::milliseconds silence{5000};
        // Bytes a second that data sent in pieces must keep up: each piece buys the owner time for the next at
        // this rate, banked for no longer than the silence bound, so an owner that stalls or trickles at any
        // point of a transfer, a fast start or not, is given up within that bound.
        qint64 slowestRate = 256 * 1024;
    };

    // Blocks until the content is taken or refused; the refusal says why in a sentence. An empty display
    // name means DISPLAY.
    static Clipboard::Content read(const QString& display, Limits limits);

    // The picture types among those offered, in the order they are tried.
    static QStringList pictureTypes(const QStringList& offered);
};

} // namespace vesk
