#pragma once

#include "platform/Clipboard.h"

namespace vesk {

// The session's clipboard through Qt. Main thread only.
class SystemClipboard : public Clipboard {
public:
    void setImage(const QImage& image) override;
    void setPng(const QByteArray& png) override;
    void setText(const QString& text) override;
    void setFileUrls(const QList<QUrl>& urls) override;
    std::optional<Picture> picture() const override;
    QList<QUrl> fileUrls() const override;
};

} // namespace vesk
