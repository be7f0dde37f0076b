#pragma once

#include "platform/Clipboard.h"
#include "platform/X11ClipboardOwner.h"

#include <memory>

namespace vesk {

// The session's clipboard: under X11 this process's content is served off the main thread by X11ClipboardOwner,
// elsewhere by Qt; this process's own paste reads its own content from memory, and another program's through
// X11ClipboardReader, from the moment the X server tells the main thread that the other program took the
// clipboard (X11ClipboardChanges), in order with the presses. Main thread only.
class SystemClipboard : public Clipboard {
public:
    SystemClipboard();

    void setPng(const QByteArray& png) override;
    void setText(const QString& text) override;
    void setFileUrls(const QList<QUrl>& urls) override;
    quint64 generation() const override;
    const QMimeData* mimeData() const override;
    std::function<Content()> reader() const override;

private:
    struct State;
    // Hands these types to the owner, which takes the clipboard over X; false where Qt is to take it instead.
    bool offer(const QList<X11ClipboardOwner::Format>& formats);
    // The content goes out as these types over X, else as the data through Qt.
    void put(const QList<X11ClipboardOwner::Format>& formats, std::unique_ptr<QMimeData> content);

    // Shared with the handler of Qt's change signal, which may outlive this object.
    std::shared_ptr<State> state_;
};

} // namespace vesk
