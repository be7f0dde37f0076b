#include "platform/SystemClipboard.h"

#include "platform/X11ClipboardReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vesk {

namespace {

void replaceContent(QMimeData* content)
{
    QGuiApplication::clipboard()->setMimeData(content, QClipboard::Clipboard);
}

} // namespace

SystemClipboard::SystemClipboard()
{
    // Another program taking the clipboard changes it as much as a write of this process does.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::clipboard(),
                     [generation = generation_](QClipboard::Mode mode) {
                         if (mode == QClipboard::Clipboard) ++*generation;
                     });
}

void SystemClipboard::setPng(const QByteArray& png)
{
    // Offered as its PNG only: any other picture type would be made on the main thread when another program
    // asks for it, decoding and encoding the whole picture while every window waits.
    auto* content = new QMimeData;
    content->setData(QStringLiteral("image/png"), png);
    replaceContent(content);
    ++*generation_;
}

void SystemClipboard::setText(const QString& text)
{
    auto* content = new QMimeData;
    content->setText(text);
    replaceContent(content);
    ++*generation_;
}

void SystemClipboard::setFileUrls(const QList<QUrl>& urls)
{
    auto* content = new QMimeData;
    content->setUrls(urls);
    QByteArray copied("copy");
    for (const QUrl& url : urls) copied += '\n' + url.toEncoded();
    content->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    replaceContent(content);
    ++*generation_;
}

quint64 SystemClipboard::generation() const
{
    return *generation_;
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
