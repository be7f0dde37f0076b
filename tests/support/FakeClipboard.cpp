#include "support/FakeClipboard.h"

#include "platform/ImageInput.h"

namespace vesk::test {

void FakeClipboard::clear()
{
    storedImage.reset();
    storedPng.reset();
    storedText.reset();
    storedUrls.clear();
    ++writes;
}

void FakeClipboard::setImage(const QImage& image)
{
    clear();
    storedImage = image;
}

void FakeClipboard::setPng(const QByteArray& png)
{
    clear();
    storedPng = png;
}

void FakeClipboard::setText(const QString& text)
{
    clear();
    storedText = text;
}

void FakeClipboard::setFileUrls(const QList<QUrl>& urls)
{
    clear();
    storedUrls = urls;
}

std::optional<QImage> FakeClipboard::image() const
{
    if (storedPng) return ImageInput::decode(*storedPng);
    return storedImage;
}

QList<QUrl> FakeClipboard::fileUrls() const
{
    return storedUrls;
}

} // namespace vesk::test
