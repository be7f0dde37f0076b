/*
 * Runs the model behind the before/after GIF without any widgets. The path is prepare(), which
 * renders the frames, then exportGIF(), which asks the fake panel for a location and writes the
 * file; without frames the export ends before the panel is asked. Both are coroutines that start
 * at the call, so a test can look at the model, change it, cancel it or destroy it while the task
 * is pending. Outcomes come back as a path, an empty optional, an error text or an exception.
 */
#include "ComparisonFixtures.h"

#include "editor/tools/ComparisonExportModel.h"
#include "library/CancellationError.h"
#include "library/Files.h"
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeFilePanels.h"
#include "support/HeldThreadPool.h"

#include <QDir>
#include <QImageReader>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

class ComparisonExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Platform::setFilePanels(panels);
        // The default locale is process-wide and is pinned here so that number texts such as "0.25
        // s" do not depend on the machine; TearDown() puts the C locale in place.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        Platform::setFilePanels(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    QTemporaryDir folder;
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
};

} // namespace

TEST_F(ComparisonExport, PreparesTheFramesOnceAndLabelsTheOutput)
{
    ComparisonExportModel model(comparisonSnapshot(5120, 2880));
    EXPECT_FALSE(model.preparing());
    EXPECT_EQ(model.sizeLabel(), QString());
    // The task is kept, not awaited at once, so that the busy flag can be seen between start and
    // end.
    QCoro::Task<> preparing = model.prepare();
    EXPECT_TRUE(model.preparing());
    test::awaitTask(std::move(preparing));
    EXPECT_FALSE(model.preparing());
    ASSERT_TRUE(model.frames());
    EXPECT_EQ(model.error(), std::nullopt);
    // The longer side is brought down to 1600: 5120 × 2880 times 0.3125 gives 1600 × 900.
    EXPECT_EQ(model.sizeLabel(), QStringLiteral("1600 × 900 px · 2 frames · Loops continuously · Transparent areas become white."));

    // Attached after the first render, so the spy holds only what the second prepare() emits,
    // which must be nothing.
    QSignalSpy changes(&model, &ComparisonExportModel::changed);
    test::awaitTask(model.prepare());
    EXPECT_TRUE(changes.isEmpty()) << "rendered once per sheet";
    // The label follows the options without another prepare(): half of 5120 × 2880 is 2560 × 1440.
    model.setOptions(ComparisonOptions{ComparisonSize::large, 0.25});
    EXPECT_EQ(model.sizeLabel(), QStringLiteral("2560 × 1440 px · 2 frames · Loops continuously · Transparent areas become white."));
    EXPECT_EQ(model.delayText(), QStringLiteral("0.25 s"));
    model.setOptions(ComparisonOptions{ComparisonSize::small, 1});
    EXPECT_EQ(model.sizeLabel(), QStringLiteral("960 × 540 px · 2 frames · Loops continuously · Transparent areas become white."));
    EXPECT_EQ(model.delayText(), QStringLiteral("1 s"));
}

TEST_F(ComparisonExport, AFailedRenderLeavesItsMessageAndNothingToExport)
{
    // With false as the last argument the snapshot has no overlay that can be compared, so the
    // render ends in an error text, not in an exception.
    ComparisonExportModel model(comparisonSnapshot(300, 200, false));
    test::awaitTask(model.prepare());
    EXPECT_FALSE(model.frames());
    EXPECT_FALSE(model.preparing());
    EXPECT_EQ(model.error(), QStringLiteral("Select an image overlay that is visible on your screenshot."));
    EXPECT_EQ(test::awaitTask(model.exportGIF(QStringLiteral("Screenshot"))), std::nullopt);
    EXPECT_TRUE(panels->saveRequests.isEmpty());
}

TEST_F(ComparisonExport, ClosingDuringTheRenderDropsIt)
{
    auto model = std::make_unique<ComparisonExportModel>(comparisonSnapshot(3000, 2000));
    QCoro::Task<> preparing = model->prepare();
    // The test owns the task, so it outlives the model and still has to finish after the model is
    // gone.
    model.reset();
    EXPECT_TRUE(test::eventually([&preparing] { return preparing.isReady(); }));
}

TEST(ComparisonPreview, AlternatesFromBeforeAtTheFrameDelay)
{
    // Each row is elapsed time, seconds per frame, and whether the after frame shows. Whole
    // periods are counted and odd ones show "after": 0.3 / 0.25 is 1.2, so period 1, and 0.6 /
    // 0.25 is 2.4, so period 2 and "before" again. A negative time shows "before".
    const std::tuple<double, double, bool> ticks[] = {{0, 1, false},     {0.9, 1, false}, {1.0, 1, true},  {1.9, 1, true},
                                                      {2.1, 1, false},   {-5, 1, false},  {0.3, 0.25, true}, {0.6, 0.25, false},
                                                      {0.3, 0.1, true}};
    for (const auto& [elapsed, seconds, after] : ticks) {
        EXPECT_EQ(ComparisonExportModel::previewShowsAfter(elapsed, ComparisonOptions{ComparisonSize::medium, seconds}), after)
            << elapsed << " " << seconds;
    }
}

TEST_F(ComparisonExport, SavesALoopingGifWithTheOptionsOfTheMoment)
{
    ComparisonExportModel model(comparisonSnapshot(800, 400));
    test::awaitTask(model.prepare());
    // Set by hand to tell the two cases apart: a cancelled panel keeps this text, while an export
    // that really starts clears it.
    model.setError(QStringLiteral("An earlier failure."));

    // An empty location stands for the user closing the save panel.
    panels->saveLocation.reset();
    EXPECT_EQ(test::awaitTask(model.exportGIF(QStringLiteral("Bug: login"))), std::nullopt);
    ASSERT_EQ(panels->saveRequests.size(), 1);
    const FilePanels::SaveRequest& request = panels->saveRequests.first();
    EXPECT_EQ(request.title, QStringLiteral("Export before/after GIF"));
    // The colon of the title becomes a hyphen in the proposed file name.
    EXPECT_EQ(request.nameFieldValue, QStringLiteral("Bug- login — before-after.gif"));
    EXPECT_EQ(request.allowedSuffixes, QStringList{QStringLiteral("gif")});
    EXPECT_EQ(model.error(), QStringLiteral("An earlier failure.")) << "a cancelled panel changes nothing";
    EXPECT_FALSE(model.exporting());

    const QString target = folder.filePath(QStringLiteral("Bug — before-after.gif"));
    // Puts a file of other content at the target, so the export has to replace it and not merely
    // create one.
    Files::writeAtomically(target, QByteArray(300'000, 'x'));
    panels->saveLocation = target;
    model.setOptions(ComparisonOptions{ComparisonSize::small, 0.5});
    QCoro::Task<std::optional<QString>> exporting = model.exportGIF(QStringLiteral("Bug"));
    EXPECT_TRUE(model.exporting());
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(test::awaitTask(model.exportGIF(QStringLiteral("Bug"))), std::nullopt) << "one export at a time";
    // Changed while the export is pending; the file must still get the 0.5 s it was started with,
    // not 3 s.
    model.setOptions(ComparisonOptions{ComparisonSize::large, 3});
    EXPECT_EQ(test::awaitTask(std::move(exporting)), target);
    EXPECT_FALSE(model.exporting());

    QImageReader reader(target);
    EXPECT_EQ(reader.format(), QByteArray("gif"));
    EXPECT_EQ(reader.imageCount(), 2);
    // Qt reports -1 for an animation that loops forever.
    EXPECT_EQ(reader.loopCount(), -1);
    // The source is narrower than the 960 px of the small size and is not enlarged.
    EXPECT_EQ(reader.size(), QSize(800, 400));
    reader.read();
    EXPECT_EQ(reader.nextImageDelay(), 500) << "the options as the export started";
    // Hidden files are counted too, so a temporary file left beside the GIF would show up.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ComparisonExport, ClosingDuringTheExportEndsItCancelledAndWritesNothing)
{
    auto model = std::make_unique<ComparisonExportModel>(comparisonSnapshot(800, 400));
    test::awaitTask(model->prepare());
    panels->saveLocation = folder.filePath(QStringLiteral("Shot — before-after.gif"));
    // Held from before the export starts until the model is destroyed, so that the work cannot
    // finish ahead of the cancellation.
    test::HeldThreadPool pool;
    QCoro::Task<std::optional<QString>> exporting = model->exportGIF(QStringLiteral("Shot"));
    model.reset();
    pool.release();
    // Cancelling a running export throws, unlike cancelling the save panel, which returns an empty
    // optional.
    EXPECT_THROW(test::awaitTask(std::move(exporting)), CancellationError);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(ComparisonExport, CancelledOrFailedExportsWriteNothing)
{
    ComparisonExportModel model(comparisonSnapshot(800, 400));
    test::awaitTask(model.prepare());
    const QString target = folder.filePath(QStringLiteral("Shot — before-after.gif"));
    panels->saveLocation = target;
    {
        // The scope ends the hold before the next export, which has to run by itself.
        test::HeldThreadPool pool;
        QCoro::Task<std::optional<QString>> exporting = model.exportGIF(QStringLiteral("Shot"));
        model.cancelExport();
        pool.release();
        EXPECT_THROW(test::awaitTask(std::move(exporting)), CancellationError);
    }
    EXPECT_FALSE(model.exporting());
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // The folder "missing" is never created, so the write itself fails. The error reaches the
    // caller as an exception, and the exporting flag must be cleared on that way out as well.
    panels->saveLocation = folder.filePath(QStringLiteral("missing/Shot — before-after.gif"));
    EXPECT_THROW(test::awaitTask(model.exportGIF(QStringLiteral("Shot"))), PlatformError);
    EXPECT_FALSE(model.exporting());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}
