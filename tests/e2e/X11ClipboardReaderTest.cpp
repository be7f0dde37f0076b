// Another program's clipboard read over the reader's own X connection, as a paste does, against xclip and
// against an owner that never answers.
#include "platform/X11ClipboardReader.h"
#include "support/RandomBytes.h"
#include "support/SelectionWindow.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using vesk::Clipboard;
using vesk::X11ClipboardReader;
using vesk::test::XvfbSession;

namespace {

class X11ClipboardReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.isRunning()) << "Xvfb did not start"; }

    void TearDown() override
    {
        if (owner.state() != QProcess::NotRunning) {
            owner.kill();
            owner.waitForFinished();
        }
    }

    // xclip holds the bytes on the clipboard as that type until the test ends.
    void offer(const QByteArray& bytes, const QString& type)
    {
        const QString path = QDir(x.environment().value(QStringLiteral("TMPDIR"), QDir::tempPath())).filePath(QStringLiteral("offered"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        owner.setProcessEnvironment(x.environment());
        owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-t"), type, QStringLiteral("-i"), path});
        ASSERT_TRUE(owner.waitForStarted());
        ASSERT_TRUE(vesk::test::waitUntil([&] {
            return x.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                   QStringLiteral("TARGETS"), QStringLiteral("-o")})
                .value_or(QString())
                .contains(type);
        })) << "xclip did not take the clipboard";
    }

    Clipboard::Content read(X11ClipboardReader::Limits limits = {}) const { return X11ClipboardReader::read(x.display(), limits); }

    XvfbSession x;
    QProcess owner;
};

} // namespace

TEST_F(X11ClipboardReaderTest, TakesAPictureWholeEvenOneTooLargeForOneProperty)
{
    // Larger than the largest request, so it comes in pieces.
    const QByteArray picture = vesk::test::randomBytes(24 * 1024 * 1024, 7);
    offer(picture, QStringLiteral("image/png"));
    const Clipboard::Content content = read();
    EXPECT_TRUE(content.refusal.isEmpty()) << content.refusal.toStdString();
    EXPECT_EQ(content.picture.size(), picture.size());
    EXPECT_TRUE(content.picture == picture);

    const Clipboard::Content bounded = read({.maxBytes = 4 * 1024 * 1024});
    EXPECT_TRUE(bounded.picture.isEmpty());
    EXPECT_EQ(bounded.refusal, QStringLiteral("The clipboard holds more than 4 MB, too much to paste."));
}

TEST_F(X11ClipboardReaderTest, TakesAnyPictureTypeAndTheFilesNamed)
{
    offer("BM not really", QStringLiteral("image/bmp"));
    EXPECT_EQ(read().picture, QByteArray("BM not really"));
    TearDown();

    offer("file:///tmp/a%20b.png\r\n# a comment\r\nfile:///tmp/c.png\r\n", QStringLiteral("text/uri-list"));
    Clipboard::Content content = read();
    EXPECT_TRUE(content.picture.isEmpty());
    EXPECT_EQ(content.files, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/c.png"))}));
    TearDown();

    // Text alone, or nothing at all, is no picture and no refusal either.
    offer("just text", QStringLiteral("UTF8_STRING"));
    content = read();
    EXPECT_TRUE(content.picture.isEmpty() && content.files.isEmpty() && content.refusal.isEmpty());
    TearDown();
    content = read();
    EXPECT_TRUE(content.picture.isEmpty() && content.files.isEmpty() && content.refusal.isEmpty());
}

TEST_F(X11ClipboardReaderTest, AnOwnerThatNeverAnswersIsGivenUpWithASentence)
{
    // An owner that takes the clipboard and then reads no request.
    xcb_connection_t* silent = xcb_connect(x.display().toLocal8Bit().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(silent), 0);
    const char name[] = "CLIPBOARD";
    ASSERT_NE(vesk::test::ownSelection(silent, name, sizeof name - 1), xcb_window_t(XCB_NONE));

    const Clipboard::Content content = read({.silence = std::chrono::milliseconds(300)});
    EXPECT_TRUE(content.picture.isEmpty());
    EXPECT_EQ(content.refusal,
              QStringLiteral("The program holding the clipboard did not answer. Copy the picture again, then paste it here."));
    xcb_disconnect(silent);
}
