#pragma once

#include "platform/Clipboard.h"

#include <QImage>
#include <QMimeData>

#include <memory>

#include <optional>

namespace vesk::test {

// Keeps what was written, in the form it was written.
class FakeClipboard : public Clipboard {
public:
    void setPng(const QByteArray& png) override;
    void setText(const QString& text) override;
    void setFileUrls(const QList<QUrl>& urls) override;
    quint64 generation() const override { return quint64(writes); }
    const QMimeData* mimeData() const override;
    std::function<Content()> reader() const override;

    // The stored PNG decoded, once a copy has made it.
    std::optional<QImage> storedPicture() const;

    std::optional<QByteArray> storedPng;
    std::optional<QString> storedText;
    QList<QUrl> storedUrls;
    int writes = 0;

private:
    void clear();

    mutable std::unique_ptr<QMimeData> shown_;
};

} // namespace vesk::test
