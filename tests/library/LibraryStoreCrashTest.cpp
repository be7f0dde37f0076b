// A save killed at any moment leaves, after the next load, exactly the library before it or after it.
#include "helpers/LibraryStoreFixture.h"

#include "library/Json.h"
#include "support/BuiltProgram.h"

#include <QProcess>

#include <csignal>
#include <random>

using namespace vesk;
using namespace vesk::test;

namespace {

QString commitChildProgram()
{
    return builtProgram(QStringLiteral("library_commit_child"));
}

class LibraryStoreCrash : public LibraryStoreFixture {
protected:
    void SetUp() override
    {
        LibraryStoreFixture::SetUp();
        writeGeneration(library, 0);
    }

    int run(const QStringList& args) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(commitChildProgram(), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }

    // Loads the library as the next start would and checks that it is wholly one generation: the index
    // bytes, every capture file, no transaction left open, and a recovery notice exactly when an
    // interrupted save was rolled back. Returns that generation.
    int loadConsistent() const
    {
        std::optional<QByteArray> attempted;
        if (Files::kind(at(QStringLiteral(".pending-save/journal.json"))) == Files::Kind::Regular) {
            const auto journal = Json::parse(read(QStringLiteral(".pending-save/journal.json")), QStringLiteral("journal"));
            attempted = Json::base64At(journal, "after");
        }
        LibraryStore next(library);
        QList<CaptureItem> items;
        const std::string failure = failureOf([&] { items = next.load(); });
        EXPECT_EQ(failure, "(no failure)");
        const int g = generationOf(items);
        const Generation expected = generation(std::max(g, 0));
        std::string files;
        for (auto it = expected.files.cbegin(); it != expected.files.cend(); ++it) {
            files += text(it.key()) + "=" + it.value().toStdString() + "\n";
        }
        files += "library.json=" + CaptureItem::encodeIndex(expected.items).toStdString() + "\n";
        Files::removeRecursively(recovery());
        EXPECT_EQ(snapshot(), files) << "generation " << g;
        EXPECT_EQ(next.recoveryNotice().has_value(), attempted && *attempted != CaptureItem::encodeIndex(items));
        return g;
    }
};

} // namespace

TEST_F(LibraryStoreCrash, DeathAtEveryCheckpointLeavesBeforeOrAfter)
{
    // The save reaches four checkpoints: publish a.png, c1.mp4, b.png, then the index; 4 never dies.
    for (int step = 0; step <= 4; ++step) {
        SCOPED_TRACE(step);
        Files::removeRecursively(library);
        writeGeneration(library, 0);
        EXPECT_EQ(run({QStringLiteral("commit"), library, work(), QString::number(step)}), step < 4 ? 3 : 0);
        EXPECT_EQ(loadConsistent(), step < 4 ? 0 : 1);
    }
}

TEST_F(LibraryStoreCrash, RecoveryThatDiesIsRepeatedByTheNextLoad)
{
    for (int step = 0; step < 4; ++step) {
        for (int again = 0; again < 3; ++again) {
            SCOPED_TRACE(testing::Message() << "commit step " << step << ", rollback step " << again);
            Files::removeRecursively(library);
            writeGeneration(library, 0);
            EXPECT_EQ(run({QStringLiteral("commit"), library, work(), QString::number(step)}), 3);
            EXPECT_EQ(run({QStringLiteral("load"), library, QString::number(again)}), 3);
            EXPECT_EQ(loadConsistent(), 0);
        }
    }
}

TEST_F(LibraryStoreCrash, KilledAtRandomMomentsDuringRepeatedSaves)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay(0, 80);
    int reached = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(commitChildProgram(), {QStringLiteral("loop"), library, work()});
        // Killed only once saving runs; deaths during the recovery of a load are the matrix's business.
        ASSERT_TRUE(process.waitForReadyRead(30000));
        ASSERT_EQ(process.readLine(), "ready\n");
        ASSERT_FALSE(process.waitForFinished(delay(random))) << "the saving loop stopped by itself";
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        ASSERT_TRUE(process.waitForFinished(10000));
        const int g = loadConsistent();
        EXPECT_GE(g, reached);
        reached = g;
    }
}
