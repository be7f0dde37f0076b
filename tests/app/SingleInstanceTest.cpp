// Later launches hand their request to the running Vesk.
#include "app/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;

TEST(SingleInstance, RequestsNameFilesOrReopen)
{
    EXPECT_EQ(SingleInstance::requestFor({}, QStringLiteral("/home/u")), QByteArray("reopen"));
    EXPECT_EQ(SingleInstance::requestFor({QStringLiteral("--smoke-fixture")}, QStringLiteral("/home/u")),
              QByteArray("reopen"));
    const auto request = SingleInstance::requestFor(
        {QStringLiteral("shot one.png"), QStringLiteral("--x"), QStringLiteral("/tmp/a.png"),
         QStringLiteral("https://example.invalid/b.png")},
        QStringLiteral("/home/u"));
    EXPECT_EQ(SingleInstance::urlsIn(request),
              (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/u/shot one.png")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                           QUrl(QStringLiteral("https://example.invalid/b.png"))}));
    EXPECT_TRUE(SingleInstance::urlsIn("reopen").isEmpty());
}

TEST(SingleInstance, TheRunningInstanceReceivesReopenAndFiles)
{
    QTemporaryDir folder;
    const auto socket = folder.filePath(QStringLiteral("vesk.socket"));
    SingleInstance running(socket);
    SingleInstance later(socket);
    EXPECT_FALSE(later.forward("reopen")) << "nobody listens yet";
    ASSERT_TRUE(running.listen());

    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    QSignalSpy opened(&running, &SingleInstance::openRequested);
    EXPECT_TRUE(later.forward("reopen"));
    EXPECT_TRUE(reopened.wait(2000));

    const auto request = SingleInstance::requestFor({QStringLiteral("/tmp/x.png")}, QStringLiteral("/"));
    EXPECT_TRUE(later.forward(request));
    ASSERT_TRUE(opened.wait(2000));
    EXPECT_EQ(opened.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/x.png"))});

    // An oversized request is dropped whole.
    later.forward("open\n" + QByteArray(70 * 1024, 'a'));
    EXPECT_FALSE(opened.wait(300));
    EXPECT_EQ(opened.count(), 1);
}
