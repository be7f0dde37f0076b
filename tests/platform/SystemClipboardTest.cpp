/*
 * Writes files, text and a PNG through SystemClipboard and looks at each result from two sides:
 * the QMimeData that Qt's own clipboard object then offers, and the Content that the clipboard's
 * reader returns for a paste. Both sides work on the one clipboard of the application, so what one
 * write leaves there is what the next must replace. A QGuiApplication has to exist before the
 * tests run.
 */
#include "platform/SystemClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace vesk;

TEST(SystemClipboard, EachWriteReplacesTheWholeContentAndChangesItsGeneration)
{
    SystemClipboard clipboard;
    QClipboard* system = QGuiApplication::clipboard();
    quint64 generation = clipboard.generation();
    // Compares with the generation stored by the previous call, then stores the current one, so
    // that each call answers only for what happened since the last.
    const auto changed = [&] {
        const bool moved = clipboard.generation() != generation;
        generation = clipboard.generation();
        return moved;
    };

    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/recording.mp4"));
    clipboard.setFileUrls({file, QUrl(QStringLiteral("https://vesk.app/s/1"))});
    EXPECT_TRUE(changed());
    // The word "copy" comes first, then one address a line, with no newline after the last.
    EXPECT_EQ(system->mimeData()->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/recording.mp4\nhttps://vesk.app/s/1"));
    Clipboard::Content pasted = clipboard.reader()();
    EXPECT_TRUE(pasted.picture.isEmpty());
    EXPECT_EQ(pasted.files, (QList<QUrl>{file, QUrl(QStringLiteral("https://vesk.app/s/1"))}));

    clipboard.setText(QStringLiteral("#FF00AA"));
    EXPECT_TRUE(changed());
    EXPECT_EQ(system->text(), QStringLiteral("#FF00AA"));
    pasted = clipboard.reader()();
    // The file list written before must be gone, not kept beside the text.
    EXPECT_TRUE(pasted.picture.isEmpty() && pasted.files.isEmpty() && pasted.refusal.isEmpty());
    // Another writer changes it too.
    system->setText(QStringLiteral("from elsewhere"));
    EXPECT_TRUE(changed());
}

TEST(SystemClipboard, APngPictureGoesOutAsItsOwnBytes)
{
    SystemClipboard clipboard;
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(10, 120, 240));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    clipboard.setPng(png);
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    // Only the PNG is offered: a decoded picture would let Qt make other picture types for other programs
    // on the main thread.
    EXPECT_EQ(content->formats(), QStringList{QStringLiteral("image/png")});
    EXPECT_FALSE(content->hasImage());
    EXPECT_EQ(content->data(QStringLiteral("image/png")), png);
    // Pasted, the bytes come back undecoded.
    EXPECT_EQ(clipboard.reader()().picture, png);
    EXPECT_FALSE(content->hasFormat(QStringLiteral("text/plain")));
    // Asking for a type that is not offered gives empty bytes.
    EXPECT_TRUE(content->data(QStringLiteral("text/plain")).isEmpty());
}
