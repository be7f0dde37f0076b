#include "platform/SystemClipboard.h"

#include "platform/PlatformError.h"
#include "platform/X11ClipboardReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <atomic>

namespace vesk {

namespace {

void replaceContent(QMimeData* content)
{
    QGuiApplication::clipboard()->setMimeData(content, QClipboard::Clipboard);
}

} // namespace

struct SystemClipboard::State {
    std::atomic<quint64> generation{0};
    // Made at the first write; it calls back on its own thread, and is gone before the generation is.
    std::unique_ptr<X11ClipboardOwner> owner;
};

SystemClipboard::SystemClipboard()
    : state_(std::make_shared<State>())
{
    // Another program taking the clipboard changes it as much as a write of this process does. Qt reports the
    // owner taking it too; that is this process's own write, counted where it is made.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::clipboard(),
                     [weak = std::weak_ptr<State>(state_)](QClipboard::Mode mode) {
                         const std::shared_ptr<State> state = weak.lock();
                         if (mode != QClipboard::Clipboard || !state) return;
                         if (!state->owner || !state->owner->owns()) ++state->generation;
                     });
}

bool SystemClipboard::offer(const QList<X11ClipboardOwner::Format>& formats)
{
    // Qt would write a picture to a reading program from the main thread, stalling every window for the whole
    // of a large one. Text and files go the same way: Qt takes the clipboard with the time of the last event it
    // saw, which the X server refuses when the owner took it at a later time.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    try {
        State* state = state_.get();
        if (!state->owner) state->owner = std::make_unique<X11ClipboardOwner>(QString(), [state] { ++state->generation; });
        if (state->owner->offer(formats)) {
            ++state->generation;
            return true;
        }
    } catch (const PlatformError&) {
        // Without a connection of its own the content still goes out, through Qt.
    }
    state_->owner.reset();
    return false;
}

void SystemClipboard::setPng(const QByteArray& png)
{
    if (offer({{"image/png", png}})) return;
    // Offered as its PNG only: any other picture type would be made on the main thread when another program
    // asks for it, decoding and encoding the whole picture while every window waits.
    auto* content = new QMimeData;
    content->setData(QStringLiteral("image/png"), png);
    replaceContent(content);
    ++state_->generation;
}

void SystemClipboard::setText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (offer({{"UTF8_STRING", utf8}, {"text/plain;charset=utf-8", utf8}, {"text/plain", utf8}, {"STRING", text.toLatin1()}})) return;
    auto* content = new QMimeData;
    content->setText(text);
    replaceContent(content);
    ++state_->generation;
}

void SystemClipboard::setFileUrls(const QList<QUrl>& urls)
{
    QByteArray copied("copy");
    QByteArray list;
    for (const QUrl& url : urls) {
        copied += '\n' + url.toEncoded();
        list += url.toEncoded() + "\r\n";
    }
    if (offer({{"text/uri-list", list}, {"x-special/gnome-copied-files", copied}})) return;
    auto* content = new QMimeData;
    content->setUrls(urls);
    content->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    replaceContent(content);
    ++state_->generation;
}

quint64 SystemClipboard::generation() const
{
    return state_->generation;
}

std::function<Clipboard::Content()> SystemClipboard::reader() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Through Qt, another program's content would be waited for and converted on the main thread.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !clipboard->ownsClipboard()) {
        return [] { return X11ClipboardReader::read(QString(), X11ClipboardReader::Limits()); };
    }
    // This process's own content is at hand: its encoded bytes are taken as they are, to be decoded later.
    Content content;
    if (const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard)) {
        for (const QString& type : X11ClipboardReader::pictureTypes(data->formats())) {
            content.picture = data->data(type);
            if (!content.picture.isEmpty()) break;
        }
        content.files = data->urls();
    }
    return [content] { return content; };
}

} // namespace vesk
