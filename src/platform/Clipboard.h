#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesk {

// The desktop's general clipboard. Every write replaces the whole content.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Offers the picture at its pixel size; other programs receive it as image/png on request.
    virtual void setImage(const QImage& image) = 0;
    // A picture already encoded as PNG: these bytes go out as image/png, the one type offered, and no
    // decoded picture is kept while the content stays on the clipboard.
    virtual void setPng(const QByteArray& png) = 0;
    virtual void setText(const QString& text) = 0;
    // Offers files (text/uri-list and the file managers' copied-files form).
    virtual void setFileUrls(const QList<QUrl>& urls) = 0;

    // A picture on the clipboard as it was offered, to be decoded off the main thread: its encoded bytes
    // (PNG, TIFF or another picture type), or the picture itself when this process put one there.
    struct Picture {
        QByteArray encoded;
        QImage image;
    };
    // The clipboard's picture, if it offers one.
    virtual std::optional<Picture> picture() const = 0;
    virtual QList<QUrl> fileUrls() const = 0;
};

} // namespace vesk
