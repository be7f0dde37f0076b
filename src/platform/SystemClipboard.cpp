#include "platform/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vesk {

namespace {

void replaceContent(QMimeData* content)
{
    QGuiApplication::clipboard()->setMimeData(content, QClipboard::Clipboard);
}

} // namespace

void SystemClipboard::setImage(const QImage& image)
{
    // Qt encodes the image only when another program asks for one of its picture types.
    auto* content = new QMimeData;
    content->setImageData(image);
    replaceContent(content);
}

void SystemClipboard::setPng(const QByteArray& png)
{
    // Offered as its PNG only: any other picture type would be made on the main thread when another program
    // asks for it, decoding and encoding the whole picture while every window waits.
    auto* content = new QMimeData;
    content->setData(QStringLiteral("image/png"), png);
    replaceContent(content);
}

void SystemClipboard::setText(const QString& text)
{
    auto* content = new QMimeData;
    content->setText(text);
    replaceContent(content);
}

void SystemClipboard::setFileUrls(const QList<QUrl>& urls)
{
    auto* content = new QMimeData;
    content->setUrls(urls);
    QByteArray copied("copy");
    for (const QUrl& url : urls) copied += '\n' + url.toEncoded();
    content->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    replaceContent(content);
}

std::optional<Clipboard::Picture> SystemClipboard::picture() const
{
    const QMimeData* content = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!content) return std::nullopt;
    // Encoded data is taken as it comes: Qt's own conversion would decode it here, on the main thread.
    QStringList types{QStringLiteral("image/png"), QStringLiteral("image/tiff")};
    for (const QString& type : content->formats()) {
        if (type.startsWith(QLatin1String("image/")) && !types.contains(type)) types.append(type);
    }
    for (const QString& type : types) {
        if (!content->hasFormat(type)) continue;
        const QByteArray bytes = content->data(type);
        if (!bytes.isEmpty()) return Picture{bytes, QImage()};
    }
    // A picture this process offered is there as it is.
    if (content->hasImage()) {
        const QImage image = qvariant_cast<QImage>(content->imageData());
        if (!image.isNull()) return Picture{QByteArray(), image};
    }
    return std::nullopt;
}

QList<QUrl> SystemClipboard::fileUrls() const
{
    const QMimeData* content = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QList<QUrl> files;
    if (!content) return files;
    for (const QUrl& url : content->urls()) {
        if (url.isLocalFile()) files.append(url);
    }
    return files;
}

} // namespace vesk
