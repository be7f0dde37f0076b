#include "platform/SystemClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace vesk;

TEST(SystemClipboard, EachWriteReplacesTheWholeContent)
{
    SystemClipboard clipboard;
    const QClipboard* system = QGuiApplication::clipboard();

    QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    clipboard.setImage(image);
    ASSERT_TRUE(system->mimeData()->hasImage());
    // This process's own picture is handed over as it is, nothing to decode.
    const auto pasted = clipboard.picture();
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(pasted->encoded.isEmpty());
    EXPECT_EQ(pasted->image.size(), QSize(2880, 1800));
    EXPECT_EQ(pasted->image.pixelColor(0, 0), QColor(Qt::magenta));

    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/recording.mp4"));
    clipboard.setFileUrls({file, QUrl(QStringLiteral("https://vesk.app/s/1"))});
    EXPECT_FALSE(system->mimeData()->hasImage());
    EXPECT_FALSE(clipboard.picture());
    EXPECT_EQ(clipboard.fileUrls(), QList<QUrl>{file});
    EXPECT_EQ(system->mimeData()->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/recording.mp4\nhttps://vesk.app/s/1"));

    clipboard.setText(QStringLiteral("#FF00AA"));
    EXPECT_EQ(system->text(), QStringLiteral("#FF00AA"));
    EXPECT_TRUE(clipboard.fileUrls().isEmpty());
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
    const auto pasted = clipboard.picture();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->encoded, png);
    EXPECT_FALSE(content->hasFormat(QStringLiteral("text/plain")));
    EXPECT_TRUE(content->data(QStringLiteral("text/plain")).isEmpty());
}
