#pragma once

#include "platform/Clipboard.h"

namespace vesk::test {

// Keeps what was written, in the form it was written.
class FakeClipboard : public Clipboard {
public:
    void setImage(const QImage& image) override;
    void setPng(const QByteArray& png) override;
    void setText(const QString& text) override;
    void setFileUrls(const QList<QUrl>& urls) override;
    std::optional<Picture> picture() const override;
    QList<QUrl> fileUrls() const override;

    std::optional<QImage> storedImage;
    std::optional<QByteArray> storedPng;
    std::optional<QString> storedText;
    QList<QUrl> storedUrls;
    int writes = 0;

private:
    void clear();
};

} // namespace vesk::test
