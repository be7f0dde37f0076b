#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QMimeData;

namespace vesk {

// The desktop's general clipboard. Every write replaces the whole content. Main thread only, except the
// work reader() hands out.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // A picture encoded as PNG: these bytes go out as image/png, the one type offered, so another program's
    // request is served without converting anything on the main thread.
    virtual void setPng(const QByteArray& png) = 0;
    virtual void setText(const QString& text) = 0;
    // Offers files (text/uri-list and the file managers' copied-files form).
    virtual void setFileUrls(const QList<QUrl>& urls) = 0;
    // Changes with every change of the content, by this process or by another program taking the clipboard.
    virtual quint64 generation() const = 0;

    // What a paste takes from the clipboard.
    struct Content {
        // The picture as it was offered: PNG, TIFF or another picture type, still to be decoded.
        QByteArray picture;
        QList<QUrl> files;
        // Why nothing could be taken, as a sentence; empty when the clipboard simply holds no picture.
        QString refusal;
    };
    // The content as the editor's paste and its enabling see it: this process's own copy from memory, else
    // the clipboard as Qt reads it.
    virtual const QMimeData* mimeData() const = 0;
    // Returns at once, on the main thread, with the work that takes the content: it waits for the program
    // holding the clipboard and fetches its data, bounded in size and time, and is run off the main thread.
    virtual std::function<Content()> reader() const = 0;
};

} // namespace vesk
