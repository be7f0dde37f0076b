// A picture held on the clipboard by its own X connection and thread: other programs take it whole while the
// thread that offered it does something else, it is given up to the next program that copies, and a
// clipboard manager gets it at the end.
#include "platform/X11ClipboardOwner.h"
#include "platform/X11ClipboardReader.h"
#include "support/BuiltProgram.h"
#include "support/ClipboardManager.h"
#include "support/RandomBytes.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>

using vesk::Clipboard;
using vesk::X11ClipboardOwner;
using vesk::X11ClipboardReader;
using vesk::test::XvfbSession;

namespace {

class X11ClipboardOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.isRunning()) << "Xvfb did not start"; }

    // What xclip reads from the clipboard as that type, or nothing when it is refused.
    std::optional<QByteArray> xclipReads(const QString& type) const
    {
        QProcess xclip;
        xclip.setProcessEnvironment(x.environment());
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type,
                                              QStringLiteral("-o")});
        // Blocks this thread, the one that offered the picture, for the whole transfer.
        if (!xclip.waitForFinished(120000) || xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return std::nullopt;
        return xclip.readAllStandardOutput();
    }

    // Another program copying the words; true once it holds the clipboard.
    bool xclipCopies(const QByteArray& words) const
    {
        QProcess xclip;
        xclip.setProcessEnvironment(x.environment());
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
        if (!xclip.waitForStarted()) return false;
        xclip.write(words);
        xclip.closeWriteChannel();
        return xclip.waitForFinished() && xclip.exitCode() == 0;
    }

    XvfbSession x;
    std::atomic<int> losses{0};
};

} // namespace

TEST_F(X11ClipboardOwnerTest, ServesALargePictureWholeWhileTheOfferingThreadIsBusy)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; });
    // Far larger than the largest X request, so it goes out in pieces.
    const QByteArray png = vesk::test::randomBytes(40 * 1024 * 1024 + 3, 11);
    ASSERT_TRUE(owner.offer({{"image/png", png}}));
    EXPECT_TRUE(owner.owns());

    const std::optional<QByteArray> read = xclipReads(QStringLiteral("image/png"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), png.size());
    EXPECT_TRUE(*read == png);
    // This process's own paste reads it over X like any other program.
    const Clipboard::Content pasted = X11ClipboardReader::read(x.display(), {});
    EXPECT_TRUE(pasted.refusal.isEmpty()) << pasted.refusal.toStdString();
    EXPECT_TRUE(pasted.picture == png);

    EXPECT_EQ(xclipReads(QStringLiteral("TARGETS")), QByteArray("image/png\nTARGETS\nMULTIPLE\nTIMESTAMP\n"));
    EXPECT_FALSE(xclipReads(QStringLiteral("UTF8_STRING")));
    // A small picture replaces it and goes out in one piece.
    ASSERT_TRUE(owner.offer({{"image/png", "small"}}));
    EXPECT_EQ(xclipReads(QStringLiteral("image/png")), QByteArray("small"));
    EXPECT_EQ(losses, 0);
}

TEST_F(X11ClipboardOwnerTest, AnotherProgramCopyingTakesTheClipboardOver)
{
    X11ClipboardOwner owner(x.display(), [this] { ++losses; });
    ASSERT_TRUE(owner.offer({{"image/png", "picture"}}));

    ASSERT_TRUE(xclipCopies("copied text"));
    ASSERT_TRUE(vesk::test::waitUntil([&] { return !owner.owns(); }));
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(xclipReads(QStringLiteral("UTF8_STRING")), QByteArray("copied text"));

    // Taken back with the next copy.
    ASSERT_TRUE(owner.offer({{"image/png", "again"}}));
    EXPECT_TRUE(owner.owns());
    EXPECT_EQ(xclipReads(QStringLiteral("image/png")), QByteArray("again"));
}

TEST_F(X11ClipboardOwnerTest, AClipboardManagerKeepsThePictureAtTheEnd)
{
    vesk::test::ClipboardManager manager(x.display());
    ASSERT_TRUE(manager.isRunning());
    const QByteArray png = vesk::test::randomBytes(1024 * 1024, 11);
    {
        X11ClipboardOwner owner(x.display(), [] {});
        EXPECT_TRUE(owner.offer({{"image/png", png}}));
    }
    // The owner's end waits for the manager's answer, unless it never asked.
    const vesk::test::ClipboardManager::Outcome outcome = manager.finish();
    EXPECT_EQ(outcome.asked, QByteArray("SAVE_TARGETS"));
    EXPECT_TRUE(outcome.saved.refusal.isEmpty()) << outcome.saved.refusal.toStdString();
    EXPECT_TRUE(outcome.saved.picture == png);
}

TEST_F(X11ClipboardOwnerTest, CopiesThroughThePlatformClipboardCountOnceAndTheLastWins)
{
    QProcess copier;
    copier.setProcessEnvironment(x.environment());
    copier.start(vesk::test::builtProgram(QStringLiteral("clipboard_generations")), {});
    ASSERT_TRUE(copier.waitForStarted());
    while (!copier.canReadLine() && copier.waitForReadyRead(30000)) {
    }
    // Once for each copy: Qt's news of the owner taking the clipboard would make a later copy look superseded.
    EXPECT_EQ(copier.readLine().trimmed(), QByteArray("COPIED 2"));
    // The words copied right after the picture replace it.
    EXPECT_EQ(xclipReads(QStringLiteral("UTF8_STRING")), QByteArray("Grüße"));
    EXPECT_FALSE(xclipReads(QStringLiteral("image/png")));

    ASSERT_TRUE(xclipCopies("copied text"));
    ASSERT_TRUE(copier.waitForFinished(30000)) << "another program's copy did not change the generation";
    EXPECT_TRUE(copier.readAll().startsWith("TAKEN ")) << "the copier ended without a report";
}
