#include "platform/SystemClipboard.h"

#include "platform/ImageInput.h"
#include "platform/PngMimeData.h"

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
    replaceContent(new PngMimeData(png));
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

std::optional<QImage> SystemClipboard::image() const
{
    const QMimeData* content = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!content) return std::nullopt;
    for (const char* type : {"image/png", "image/tiff"}) {
        const QString name = QString::fromLatin1(type);
        if (content->hasFormat(name)) {
            if (auto image = ImageInput::decode(content->data(name))) return image;
        }
    }
    if (content->hasImage()) {
        const QImage image = qvariant_cast<QImage>(content->imageData());
        if (!image.isNull()) return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
