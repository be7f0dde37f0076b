/*
 * Holds one kind of content at a time in plain fields that a test can inspect. Every setter goes
 * through clear(), which drops the other kinds and counts the write that generation() reports.
 */
#include "support/FakeClipboard.h"

namespace vesk::test {

void FakeClipboard::clear()
{
    storedPng.reset();
    storedText.reset();
    storedUrls.clear();
    ++writes;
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

std::function<Clipboard::Content()> FakeClipboard::reader() const
{
    // The content is captured by value, so later writes do not change what this reader returns.
    return [content = Content{storedPng.value_or(QByteArray()), storedUrls, QString()}] { return content; };
}

const QMimeData* FakeClipboard::mimeData() const
{
    // Rebuilt on each call, which invalidates the pointer returned by the previous one.
    shown_ = std::make_unique<QMimeData>();
    if (storedPng) shown_->setData(QStringLiteral("image/png"), *storedPng);
    if (storedText) shown_->setText(*storedText);
    if (!storedUrls.isEmpty()) shown_->setUrls(storedUrls);
    return shown_.get();
}

std::optional<QImage> FakeClipboard::storedPicture() const
{
    if (!storedPng) return std::nullopt;
    QImage image = QImage::fromData(*storedPng, "PNG");
    // Bytes that do not decode as PNG give no picture, just like an empty clipboard.
    return image.isNull() ? std::nullopt : std::optional(image);
}

} // namespace vesk::test
