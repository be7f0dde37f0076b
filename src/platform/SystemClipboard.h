#pragma once

#include "platform/Clipboard.h"

#include <memory>

namespace vesk {

// The session's clipboard through Qt; another program's content is read for a paste by X11ClipboardReader.
// Main thread only.
class SystemClipboard : public Clipboard {
public:
    SystemClipboard();

    void setPng(const QByteArray& png) override;
    void setText(const QString& text) override;
    void setFileUrls(const QList<QUrl>& urls) override;
    quint64 generation() const override;
    std::function<Content()> reader() const override;

private:
    // Shared with the handler of Qt's change signal, which may outlive this object.
    std::shared_ptr<quint64> generation_ = std::make_shared<quint64>(0);
};

} // namespace vesk
