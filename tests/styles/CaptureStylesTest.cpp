/*
 * Drives CaptureStyles over a real CaptureStyleRepository in a temporary folder and checks its
 * list, busy flag and load error after each step. A test holds a returned task without awaiting it
 * to look at the state in between, then awaits it to let the operation finish. Files are written
 * behind the object's back to show when it reads them again.
 */
#include "StyleFixtures.h"

#include "library/VeskError.h"
#include "styles/CaptureStyleRepository.h"
#include "styles/CaptureStyles.h"
#include "support/AwaitTask.h"

using namespace vesk;
using namespace vesk::testing;
using vesk::test::awaitTask;

namespace {

const QString waitSentence = QStringLiteral("Wait for the current style operation to finish.");

// Turns a failing task into its error text. A task that succeeds gives a null string, so comparing
// with a sentence also fails when nothing was thrown.
QString thrownBy(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const std::exception& error) {
        return describe(error);
    }
    return {};
}

// The base class owns the temporary folder, so it exists before `styles` asks for directory() and
// outlives it.
class CaptureStylesTest : public StylesFolder {
protected:
    CaptureStyles styles{std::make_shared<CaptureStyleRepository>(directory())};
};

TEST_F(CaptureStylesTest, LoadsOnceAndNeverWhileBusy)
{
    // No load comes first: a successful save alone makes loaded() true.
    awaitTask(styles.save(QStringLiteral("Dark"), look(QStringLiteral("Midnight")), std::nullopt));
    ASSERT_EQ(styles.styles().size(), 1);
    EXPECT_TRUE(styles.loaded());

    // Loaded: a later load returns at once, whatever the file now says.
    writeIndex("broken");
    QCoro::Task<> again = styles.load();
    EXPECT_FALSE(styles.busy());
    awaitTask(std::move(again));
    EXPECT_EQ(styles.styles().size(), 1);
    EXPECT_FALSE(styles.loadError());
}

TEST_F(CaptureStylesTest, OneOperationAtATime)
{
    // A QCoro task starts running when it is called, so the flag can be checked before the event
    // loop turns.
    QCoro::Task<> loading = styles.load();
    EXPECT_TRUE(styles.busy());
    EXPECT_EQ(thrownBy(styles.save(QStringLiteral("Blue"), look(), std::nullopt)), waitSentence);
    EXPECT_TRUE(styles.busy()); // the refusal leaves the flag to the load
    awaitTask(std::move(loading));
    EXPECT_FALSE(styles.busy());
    EXPECT_TRUE(styles.loaded());

    QCoro::Task<> saving = styles.save(QStringLiteral("Blue"), look(), std::nullopt);
    // Unlike save and remove, a load during another operation is not refused. It ends without
    // waiting for the save, which is why busy() still holds after it.
    QCoro::Task<> loadingMeanwhile = styles.load();
    EXPECT_EQ(thrownBy(styles.remove(QUuid::createUuid())), waitSentence);
    awaitTask(std::move(loadingMeanwhile));
    EXPECT_TRUE(styles.busy());
    awaitTask(std::move(saving));
    EXPECT_FALSE(styles.busy());
    ASSERT_EQ(styles.styles().size(), 1);

    const QUuid blue = styles.styles().first().id;
    awaitTask(styles.save(QStringLiteral("Green"), look(QStringLiteral("Paper")), std::nullopt));
    // Names clash regardless of letter case: "GREEN" meets the stored "Green", and the refused
    // rename leaves "Blue" as it was.
    EXPECT_EQ(thrownBy(styles.rename(blue, QStringLiteral("GREEN"))),
              QStringLiteral("A style with that name already exists. Choose another name, or update the existing style."));
    EXPECT_FALSE(styles.busy());
    EXPECT_EQ(styles.styles().first().name, QStringLiteral("Blue"));

    awaitTask(styles.rename(blue, QStringLiteral("Sky")));
    awaitTask(styles.remove(styles.styles().last().id));
    ASSERT_EQ(styles.styles().size(), 1);
    EXPECT_EQ(styles.styles().first().name, QStringLiteral("Sky"));
}

TEST_F(CaptureStylesTest, ABrokenFileKeepsItsErrorUntilItIsRepaired)
{
    const QString unreadable = QStringLiteral("The saved styles file could not be read. It has been left unchanged.");
    writeIndex(R"({"version":2,"styles":[]})");
    // load() does not throw for an unreadable file, or awaitTask would rethrow here; the sentence
    // is kept in loadError().
    awaitTask(styles.load());
    EXPECT_EQ(styles.loadError(), unreadable);
    EXPECT_TRUE(styles.styles().isEmpty());
    EXPECT_FALSE(styles.busy());

    EXPECT_EQ(thrownBy(styles.save(QStringLiteral("Blue"), look(), std::nullopt)), unreadable);
    EXPECT_EQ(styles.loadError(), unreadable);
    EXPECT_FALSE(styles.loaded());

    // Once the file is removed by hand a save succeeds and counts as loaded.
    Files::removeFile(indexPath());
    awaitTask(styles.save(QStringLiteral("Blue"), look(), std::nullopt));
    EXPECT_FALSE(styles.loadError());
    EXPECT_TRUE(styles.loaded());
    EXPECT_EQ(styles.styles().size(), 1);
}

TEST_F(CaptureStylesTest, ALaterLoadClearsTheError)
{
    writeIndex("{");
    awaitTask(styles.load());
    ASSERT_TRUE(styles.loadError());
    writeIndex(R"({"version":1,"styles":[]})");
    // The failed load did not count as loaded, so this one reads the file again.
    awaitTask(styles.load());
    EXPECT_FALSE(styles.loadError());
    EXPECT_TRUE(styles.loaded());
}

} // namespace
