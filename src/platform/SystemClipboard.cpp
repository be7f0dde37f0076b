#include "platform/SystemClipboard.h"

#include "platform/PlatformError.h"
#include "platform/X11ClipboardChanges.h"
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

// A paste's content as the data holds it: its encoded picture bytes taken as they are, to be decoded later.
Clipboard::Content contentOf(const QMimeData& data)
{
    Clipboard::Content content;
    for (const QString& type : X11ClipboardReader::pictureTypes(data.formats())) {
        content.picture = data.data(type);
        if (!content.picture.isEmpty()) break;
    }
    content.files = data.urls();
    return content;
}

} // namespace

struct SystemClipboard::State {
    std::atomic<quint64> generation{0};
    // Made at the first write; it calls back on its own thread, and is gone before the generation is.
    std::unique_ptr<X11ClipboardOwner> owner;
    // The latest copy handed to the owner, and its number: this process's own paste reads it from here.
    std::unique_ptr<QMimeData> offered;
    quint64 offer = 0;
    // Whether, since the latest copy, the X server has told on the main thread of the owner taking the
    // clipboard, and of another program taking it after that. Told in order with the presses, so a paste
    // pressed after another program's copy never takes the own copy, however late the owner's thread hears.
    bool takeTold = false;
    bool takenAway = false;
    // Gone before the owner and its window.
    std::unique_ptr<X11ClipboardChanges> changes;

    const QMimeData* ownCopy() const { return offered && owner && owner->owns() && !takenAway ? offered.get() : nullptr; }

    // Another program's taking told before any of the owner's since the latest copy came before that copy,
    // which the owner is still to take. One told after it is a later copy: a paste reads that over X, until a
    // taking of the owner's is told again.
    void changed(quint32 holder)
    {
        if (holder == owner->window()) {
            takeTold = true;
            takenAway = false;
        } else if (takeTold && !takenAway) {
            takenAway = true;
            ++generation;
        }
    }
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
    State* state = state_.get();
    if (!state->owner) {
        // A copy the X server refuses the owner still goes out, through Qt, unless a later copy replaced it.
        auto refused = [weak = std::weak_ptr<State>(state_)](quint64 offer, bool taken) {
            QCoreApplication* application = QCoreApplication::instance();
            if (taken || !application) return;
            QMetaObject::invokeMethod(
                application,
                [weak, offer] {
                    const std::shared_ptr<State> state = weak.lock();
                    if (state && state->offer == offer && state->offered) replaceContent(state->offered.release());
                },
                Qt::QueuedConnection);
        };
        try {
            state->owner = std::make_unique<X11ClipboardOwner>(QString(), [state] { ++state->generation; }, std::move(refused));
        } catch (const PlatformError&) {
            // Without a connection of its own the content still goes out, through Qt.
            return false;
        }
        state->changes = std::make_unique<X11ClipboardChanges>(state->owner->window(), [state](quint32 holder) { state->changed(holder); });
    }
    state->takeTold = false;
    state->takenAway = false;
    state->offer = state->owner->offer(formats);
    return true;
}

void SystemClipboard::put(const QList<X11ClipboardOwner::Format>& formats, std::unique_ptr<QMimeData> content)
{
    if (offer(formats)) {
        state_->offered = std::move(content);
    } else {
        state_->offered.reset();
        replaceContent(content.release());
    }
    ++state_->generation;
}

void SystemClipboard::setPng(const QByteArray& png)
{
    // Offered as its PNG only: any other picture type would be made on the main thread when another program
    // asks for it, decoding and encoding the whole picture while every window waits.
    auto content = std::make_unique<QMimeData>();
    content->setData(QStringLiteral("image/png"), png);
    put({{"image/png", png}}, std::move(content));
}

void SystemClipboard::setText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    auto content = std::make_unique<QMimeData>();
    content->setText(text);
    put({{"UTF8_STRING", utf8}, {"text/plain;charset=utf-8", utf8}, {"text/plain", utf8}, {"STRING", text.toLatin1()}},
        std::move(content));
}

void SystemClipboard::setFileUrls(const QList<QUrl>& urls)
{
    QByteArray copied("copy");
    QByteArray list;
    for (const QUrl& url : urls) {
        copied += '\n' + url.toEncoded();
        list += url.toEncoded() + "\r\n";
    }
    auto content = std::make_unique<QMimeData>();
    content->setUrls(urls);
    content->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    put({{"text/uri-list", list}, {"x-special/gnome-copied-files", copied}}, std::move(content));
}

quint64 SystemClipboard::generation() const
{
    return state_->generation;
}

const QMimeData* SystemClipboard::mimeData() const
{
    if (const QMimeData* own = state_->ownCopy()) return own;
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

std::function<Clipboard::Content()> SystemClipboard::reader() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Through Qt, another program's content would be waited for and converted on the main thread; this
    // process's own is at hand.
    const QMimeData* own = state_->ownCopy();
    if (!own && QGuiApplication::platformName() == QLatin1String("xcb") && !clipboard->ownsClipboard()) {
        return [] { return X11ClipboardReader::read(QString(), X11ClipboardReader::Limits()); };
    }
    if (!own) own = clipboard->mimeData(QClipboard::Clipboard);
    const Content content = own ? contentOf(*own) : Content();
    return [content] { return content; };
}

} // namespace vesk
