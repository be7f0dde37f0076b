// Text detection of one document: the model's states and generations, what the document analyses, and the
// controls that keep a detection going while they show.
#include "EditorFixtures.h"
#include "editor/tools/SmartHighlightModel.h"
#include "editor/views/SmartHighlightControls.h"
#include "library/CancellationError.h"
#include "library/LaterResult.h"
#include "library/VeskError.h"

#include <QCoreApplication>
#include <QPromise>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;
using State = SmartHighlightModel::State;

namespace {

// Detections that end when the test says so.
class PendingDetector : public HighlightDetecting {
public:
    // Records the request and its stop flag, then waits for finish() or fail(), so a test can look
    // at the model while a detection is under way. It never reacts to the flag itself; tests read
    // it from stops.
    QCoro::Task<HighlightMap> detect(HighlightSource source, std::shared_ptr<const std::atomic<bool>> cancelled) override
    {
        sources.append(source);
        stops.append(cancelled);
        // Shared between the list and this coroutine: a test may drop the list entry while the
        // coroutine waits without destroying the promise, which would cancel its future.
        auto promise = std::make_shared<QPromise<HighlightMap>>();
        promise->start();
        pending.append(promise);
        QCoro::Task<HighlightMap> waiting = laterResult(promise->future());
        co_return co_await std::move(waiting);
    }

    // Answers the oldest waiting detection, not the latest, so calls must follow the order in
    // which detections began. The list must not be empty.
    void finish(QSizeF size, qsizetype lines = 1)
    {
        HighlightMap map{size, QList<HighlightLine>(lines, HighlightLine{QRectF(1, 1, 10, 10), {QRectF(1, 1, 10, 10)}, false}), false};
        const auto promise = pending.takeFirst();
        promise->addResult(map);
        promise->finish();
        settle();
    }

    // A template, so that the exception keeps its exact type; a parameter of a base type would
    // slice it, and the model could not tell a cancellation from a failure.
    template<typename Error>
    void fail(Error error)
    {
        const auto promise = pending.takeFirst();
        promise->setException(std::make_exception_ptr(error));
        promise->finish();
        settle();
    }

    // Runs several rounds because handling one event can post another. State should be checked
    // only after this.
    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    }

    QList<HighlightSource> sources;
    QList<std::shared_ptr<const std::atomic<bool>>> stops;
    QList<std::shared_ptr<QPromise<HighlightMap>>> pending;
};

struct Rig {
    // Members are initialised in this order: the document takes the detector, and the model
    // reference is taken from the document. Reordering them would use a member before it exists.
    std::shared_ptr<PendingDetector> detector = std::make_shared<PendingDetector>();
    EditorDocument doc{solidImage(200, 100), captureItem(200, 100), std::nullopt, detector};
    SmartHighlightModel& model = doc.smartHighlighter();

    void analyze(bool retry = false)
    {
        doc.prepareSmartHighlight(retry);
        PendingDetector::settle();
    }
};

} // namespace

TEST(SmartHighlightModel, RunsOneDetectionAndKeepsItsMap)
{
    Rig rig;
    rig.analyze();
    EXPECT_EQ(rig.model.state(), State::analyzing);
    rig.analyze(true); // a detection runs: nothing new
    EXPECT_EQ(rig.detector->sources.size(), 1);
    rig.detector->finish({200, 100});
    EXPECT_EQ(rig.model.state(), State::ready);
    ASSERT_TRUE(rig.model.map());
    rig.analyze(true); // a map is present: nothing new
    EXPECT_EQ(rig.detector->sources.size(), 1);
}

TEST(SmartHighlightModel, FailuresWaitForARetryOrANewImage)
{
    Rig rig;
    rig.analyze();
    rig.detector->finish({100, 100}); // another image's map
    // The map is 100 by 100 while the image is 200 by 100, so it is refused and counts as a
    // failure.
    EXPECT_EQ(rig.model.state(), State::failed);
    EXPECT_FALSE(rig.model.map());
    // After a failure a plain request does nothing and the count stays at 1; only the request with
    // retry raises it to 2.
    rig.analyze();
    EXPECT_EQ(rig.detector->sources.size(), 1);
    rig.analyze(true);
    EXPECT_EQ(rig.detector->sources.size(), 2);
    rig.detector->fail(VeskError(QStringLiteral("The image is too large to analyze.")));
    EXPECT_EQ(rig.model.state(), State::failed);

    // A changed image starts afresh, without retry.
    rig.doc.setAnnotations({mark(EditTool::rectangle, {10, 10}, {50, 50})});
    // Changing the marks changes the analysed image, which takes the model from failed to idle, so
    // the next plain request is enough.
    EXPECT_EQ(rig.model.state(), State::idle);
    rig.analyze();
    EXPECT_EQ(rig.detector->sources.size(), 3);
    rig.detector->fail(CancellationError());
    // A cancellation is not a failure: the model goes back to idle, from where no retry is needed.
    EXPECT_EQ(rig.model.state(), State::idle);
}

TEST(SmartHighlightModel, CancelStopsTheDetectionAndDropsItsResult)
{
    Rig rig;
    rig.analyze();
    const HighlightMap old{QSizeF(200, 100), {}, true};
    // Puts an empty map in place while the detection still runs, to have something that a late
    // result could wrongly replace.
    rig.model.setMap(old);
    rig.model.cancel();
    EXPECT_EQ(rig.model.state(), State::idle);
    EXPECT_TRUE(*rig.detector->stops[0]);
    // The detector ignores the stop and still delivers three lines. The map must keep its zero
    // lines, which shows that the late result was dropped.
    rig.detector->finish({200, 100}, 3);
    EXPECT_EQ(rig.model.state(), State::idle);
    EXPECT_EQ(rig.model.map()->lines.size(), 0);
}

TEST(SmartHighlightModel, TheDocumentAnalysesItsMarksButNotHighlights)
{
    Rig rig;
    rig.doc.setAnnotations({mark(EditTool::rectangle, {10, 10}, {50, 50}), mark(EditTool::highlight, {0, 0}, {20, 20})});
    // Two separate obstacles are tried in turn, first snapping switched off and then a running
    // pixel operation. Neither request may reach the detector, nor be made up for later by itself.
    rig.doc.setSmartHighlightEnabled(false);
    rig.analyze();
    rig.doc.setSmartHighlightEnabled(true);
    rig.doc.setProcessingPixels(true);
    rig.analyze();
    EXPECT_TRUE(rig.detector->sources.isEmpty());
    rig.doc.setProcessingPixels(false);
    rig.analyze();
    ASSERT_EQ(rig.detector->sources.size(), 1);
    // Of the two marks only the rectangle is passed on, so highlights do not become part of the
    // image in which text is sought.
    ASSERT_EQ(rig.detector->sources[0].annotations.size(), 1);
    EXPECT_EQ(rig.detector->sources[0].annotations[0].tool, EditTool::rectangle);
}

TEST(SmartHighlightControls, KeepADetectionGoingWhileShown)
{
    Rig rig;
    rig.doc.setHighlightSourceRevision(3);
    SmartHighlightControls controls(rig.doc);
    // The key begins with the source revision set above and ends with the retry count, which
    // becomes 1 in the retry test below.
    EXPECT_EQ(controls.analysisKey(), QStringLiteral("3-true-false-0"));
    // Nothing asks for a detection here; showing the controls is what starts it.
    controls.show();
    PendingDetector::settle();
    ASSERT_EQ(rig.detector->sources.size(), 1);
    EXPECT_EQ(controls.statusText(), QStringLiteral("Finding text…"));

    // Snapping off stops the detection; on again starts a new one.
    controls.toggle()->click();
    PendingDetector::settle();
    EXPECT_EQ(controls.statusText(), QStringLiteral("Freehand"));
    EXPECT_TRUE(*rig.detector->stops[0]);
    controls.toggle()->click();
    PendingDetector::settle();
    ASSERT_EQ(rig.detector->sources.size(), 2);
    // The stopped detection was never answered and is still first in the list. Without this line
    // finish() would answer it instead of the second one.
    rig.detector->pending.removeFirst();
    // A map without lines is a valid result, shown as no text found and not as a failure.
    rig.detector->finish({200, 100}, 0);
    EXPECT_EQ(controls.statusText(), QStringLiteral("No text found"));

    // With a map present, snapping back on shows it without detecting again.
    controls.toggle()->click();
    PendingDetector::settle();
    controls.toggle()->click();
    PendingDetector::settle();
    EXPECT_EQ(controls.statusText(), QStringLiteral("No text found"));
    EXPECT_EQ(rig.detector->sources.size(), 2);
}

TEST(SmartHighlightControls, RetryMakesLaterAnalysesRetry)
{
    Rig rig;
    SmartHighlightControls controls(rig.doc);
    controls.show();
    PendingDetector::settle();
    rig.detector->fail(VeskError(QStringLiteral("Could not prepare the image.")));
    PendingDetector::settle();
    EXPECT_EQ(controls.statusText(), QStringLiteral("Retry detection"));
    for (QPushButton* button : controls.findChildren<QPushButton*>()) {
        // The text is compared because the controls hold other buttons too, and clicking the
        // toggle would switch snapping off.
        if (button->text() == QStringLiteral("Retry detection")) button->click();
    }
    PendingDetector::settle();
    EXPECT_EQ(controls.analysisKey(), QStringLiteral("0-true-false-1"));
    ASSERT_EQ(rig.detector->sources.size(), 2);
    rig.detector->fail(VeskError(QStringLiteral("Could not prepare the image.")));
    // A pixel operation's end changes the key: the failed detection is tried again, with retry.
    rig.doc.setProcessingPixels(true);
    PendingDetector::settle();
    rig.doc.setProcessingPixels(false);
    PendingDetector::settle();
    // The first detection, the retry and the one after the pixel operation make three. A plain
    // request would have left the failed state alone, so the earlier retry still counts.
    EXPECT_EQ(rig.detector->sources.size(), 3);

    controls.hide();
    // Hiding the controls stops the third detection, which is still unanswered, and returns the
    // model to idle.
    EXPECT_TRUE(*rig.detector->stops[2]);
    EXPECT_EQ(rig.model.state(), State::idle);
}
