#pragma once

#include "platform/Clipboard.h"
#include "platform/X11ClipboardOwner.h"

#include <memory>

namespace vesk {

// The session's clipboard: under X11 this process's content is served off the main thread by X11ClipboardOwner,
// elsewhere by Qt; another program's content is read for a paste by X11ClipboardReader. Main thread only.
class SystemClipboard : public Clipboard {
public:
    SystemClipboard();

    void setPng(const QByteArray& png) override;
    void setText(const QString& text) override;
    void setFileUrls(const QList<QUrl>& urls) override;
    quint64 generation() const override;
    std::function<Content()> reader() const override;

private:
    struct State;
    // Takes the clipboard over X with these types; false where Qt is to take it instead.
    bool offer(const QList<X11ClipboardOwner::Format>& formats);

    // Shared with the handler of Qt's change signal, which may outlive this object.
    std::shared_ptr<State> state_;
};

} // namespace vesk
