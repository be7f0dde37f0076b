#include "support/FakeClipboard.h"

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

std::optional<Clipboard::Picture> FakeClipboard::picture() const
{
    if (storedPng) return Picture{*storedPng, QImage()};
    if (storedImage) return Picture{QByteArray(), *storedImage};
    return std::nullopt;
}

QList<QUrl> FakeClipboard::fileUrls() const
{
    return storedUrls;
}

} // namespace vesk::test
