#include "support/FakeClipboard.h"

namespace vesk::test {

void FakeClipboard::clear()
{
    storedImage.reset();
    storedText.reset();
    storedUrls.clear();
    ++writes;
}

void FakeClipboard::setImage(const QImage& image)
{
    clear();
    storedImage = image;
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
    return storedImage;
}

QList<QUrl> FakeClipboard::fileUrls() const
{
    return storedUrls;
}

} // namespace vesk::test
