/*
 * Runs a scrolling session from start to outcome against a fake source built on a known document,
 * so that a saved image can be compared with the exact rows it should hold. The fixture's handlers
 * record what the session reports, and the tests wait for those records to reach a given state.
 * Tests steer the source by queueing frames, holding it or giving it failures. Where the moment of
 * Done matters, they call finish() from inside an update.
 */
#include "capture/scrolling/ScrollingSession.h"
#include "support/Eventually.h"
#include "support/FakeScrollingSource.h"
#include "support/ScrollingDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::scrollingDocument;
using vesk::test::samePixels;
using vesk::test::scrollingNoise;
using vesk::test::eventually;
using vesk::test::FakeScrollingSource;
using Update = ScrollAccumulator::Update;
using Outcome = ScrollingSession::Outcome;
using Reason = ScrollAutomationStatus::Reason;

namespace {

// Turns the event loop for the whole time instead of stopping at a condition, so a test can show
// that something did not happen meanwhile.
void spinEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class ScrollingSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reads `source` when called, so it reaches the source of the latest start() and does
        // nothing before the first.
        session.closeSelection = [this] {
            if (source) source->cancelSelection();
        };
    }

    // Starts a vertical capture of the document through a 400 × 600 view; `automatic` switches automatic
    // scrolling on as soon as frames are taken. The frame loop begins on a later turn of the event loop, so
    // a test sets up the source after this.
    void start(const QImage& document, bool automatic = false)
    {
        source = std::make_shared<FakeScrollingSource>(document, QSize(400, 600), ScrollAxis::vertical);
        ScrollingSession::Handlers handlers;
        // Automatic scrolling is switched on here because the session refuses it while it is still
        // preparing.
        handlers.onStart = [this, automatic] {
            started = true;
            if (automatic) session.setAutomatic(true);
        };
        // The records are written before the hook runs, so inside afterUpdate a size of 3 means
        // that the third update has just been reported.
        handlers.onUpdate = [this](Update update, QSize size) {
            updates.push_back(update);
            joined = size;
            if (afterUpdate) afterUpdate();
        };
        handlers.onAutomation = [this](ScrollAutomationStatus status) { automation.push_back(status); };
        handlers.onPause = [this](std::optional<QString> reason) { pauses.push_back(reason); };
        // By the time the outcome is reported the session must be idle and the source cleaned up
        // exactly once. A test may therefore start another capture on the same session after
        // ended().
        handlers.onFinish = [this](Outcome ended) {
            EXPECT_EQ(session.phase(), ScrollingSession::Phase::idle);
            EXPECT_EQ(source->cleanups, 1);
            outcome = ended;
        };
        ASSERT_TRUE(session.start(source, ScrollAxis::vertical, handlers));
    }

    // A capture that never ends yields a failed outcome here, so the test's own checks fail
    // instead of an empty optional being read. The outcome is not cleared: a test that starts a
    // second capture must reset it first, or this returns the earlier one.
    Outcome ended()
    {
        EXPECT_TRUE(eventually([this] { return outcome.has_value(); }));
        return outcome.value_or(Outcome{Outcome::Kind::failed, {}, QStringLiteral("never ended")});
    }

    // Looks only at the latest status, so it suits states that last, such as a pause, and can miss
    // one that is soon replaced.
    bool automationIs(ScrollAutomationStatus status)
    {
        return eventually([&] { return !automation.empty() && automation.back() == status; });
    }

    ScrollingSession session{std::chrono::milliseconds(1)};
    std::shared_ptr<FakeScrollingSource> source;
    bool started = false;
    std::vector<Update> updates;
    QSize joined;
    // Runs within the session's own update call, which lets a test scroll the source or finish at
    // a precise point between frames.
    std::function<void()> afterUpdate;
    std::vector<ScrollAutomationStatus> automation;
    // Holds a sentence for a pause and nullopt for frames being resumed.
    std::vector<std::optional<QString>> pauses;
    std::optional<Outcome> outcome;
};

} // namespace

TEST_F(ScrollingSessionTest, AutomaticScrollingRunsToTheEndAndDoneSavesTheWholeDocument)
{
    const QImage document = scrollingDocument({400, 3000}, 11);
    start(document, true);
    ASSERT_TRUE(automationIs(ScrollAutomationStatus::paused(Reason::endDetected)));
    EXPECT_EQ(automation.front(), ScrollAutomationStatus::running());
    // Sixteen steps of 150 reach the end; three more move nothing.
    EXPECT_EQ(source->steps, 19);
    // Paused automation does not end the capture, so the session still refuses a second start.
    EXPECT_FALSE(session.start(source, ScrollAxis::vertical, {}));

    EXPECT_TRUE(session.finish(true));
    // The first finish() decides: this later cancel is refused and the capture is still saved.
    EXPECT_FALSE(session.finish(false));
    const Outcome result = ended();
    ASSERT_EQ(result.kind, Outcome::Kind::saved);
    EXPECT_TRUE(samePixels(result.image, document));
    EXPECT_EQ(joined, QSize(400, 3000));
}

TEST_F(ScrollingSessionTest, AViewThatNeverMovesPausesAfterThreeSteps)
{
    // The document is exactly as high as the view, so no step can move it. The pause reason is
    // then noMovement, where a view that had moved before stopping gives endDetected.
    start(scrollingDocument({400, 600}, 12), true);
    ASSERT_TRUE(automationIs(ScrollAutomationStatus::paused(Reason::noMovement)));
    EXPECT_EQ(source->steps, 3);
    session.finish(true);
    EXPECT_EQ(ended().image.size(), QSize(400, 600));
}

TEST_F(ScrollingSessionTest, FourUnmatchedFramesPauseForAlignmentAndFramesGoOn)
{
    const QImage document = scrollingDocument({400, 3000}, 13);
    start(document, true);
    // A first frame, then four frames that match nothing.
    for (int i = 0; i < 5; ++i) source->queuedFrames.append(scrollingNoise({400, 600}, 100 + i));
    ASSERT_TRUE(automationIs(ScrollAutomationStatus::paused(Reason::alignment)));
    // Only the first frame is followed by a step. While frames match nothing no further step is
    // taken, which would carry the view further from the last strip joined.
    EXPECT_EQ(source->steps, 1);
    const int frames = source->frames;
    ASSERT_TRUE(eventually([&] { return source->frames > frames + 2; })); // capture goes on by hand

    EXPECT_TRUE(session.finish(false));
    EXPECT_EQ(ended().kind, Outcome::Kind::cancelled);
}

TEST_F(ScrollingSessionTest, DoneAfterAFrameTakenMidRedrawLooksAgainBeforeJoining)
{
    // The third frame still shows the old lines where the view has not redrawn yet; Done comes right after
    // it, and the capture ends as the view really stands.
    const QImage document = scrollingDocument({400, 3000}, 13);
    start(document);
    const auto view = [&](int offset) { return document.copy(0, offset, 400, 600); };
    QImage torn = view(300);
    // Rows 450 to 599 come from offset 150, so document rows 600 to 749 appear a second time where
    // 750 to 899 belong. Joining this frame as it is would put wrong rows at the end.
    QPainter(&torn).drawImage(QPoint(0, 450), view(150), QRect(0, 450, 400, 150));
    source->queuedFrames = {view(0), view(150), torn};
    // Once the queued frames are used up, the source shows offset 300, and a fresh look there
    // reaches row 300 + 600 = 900.
    source->scrollBy(300);
    afterUpdate = [this] {
        if (updates.size() == 3) session.finish(true);
    };
    const Outcome saved = ended();
    ASSERT_EQ(saved.kind, Outcome::Kind::saved);
    EXPECT_TRUE(samePixels(saved.image, document.copy(0, 0, 400, 900)));
}

TEST_F(ScrollingSessionTest, DoneWhileAFrameIsMatchedLooksAtTheViewAgainBeforeJoining)
{
    // The third frame shows nothing new and settles the strip before it; the view moves on after it was
    // taken and Done comes while it is matched, as on a busy machine: what the view shows at Done is kept.
    const QImage document = scrollingDocument({400, 3000}, 15);
    start(document);
    // The view stands at 0 for the first frame and at 150 for the second and third. The last
    // scroll takes it to 300 after the third frame was taken, so the 900 rows expected below need
    // one more frame after Done.
    afterUpdate = [this] {
        if (updates.size() == 1) source->scrollBy(150);
        if (updates.size() == 3) {
            source->scrollBy(150);
            session.finish(true);
        }
    };
    const Outcome saved = ended();
    ASSERT_EQ(saved.kind, Outcome::Kind::saved);
    EXPECT_EQ(updates.at(2), Update::unchanged());
    EXPECT_TRUE(samePixels(saved.image, document.copy(0, 0, 400, 900)));
}

TEST_F(ScrollingSessionTest, DoneDuringTheFirstFrameSavesThatFrameAlone)
{
    const QImage document = scrollingDocument({400, 3000}, 14);
    start(document);
    source->holdFrames = true;
    ASSERT_TRUE(eventually([&] { return source->waiting; }));
    EXPECT_TRUE(session.finish(true));
    // The frame asked for is still held, so finish() is accepted but the outcome has to wait for
    // it.
    EXPECT_EQ(session.phase(), ScrollingSession::Phase::finishing);
    source->holdFrames = false;
    source->release();
    const Outcome result = ended();
    ASSERT_EQ(result.kind, Outcome::Kind::saved);
    EXPECT_TRUE(samePixels(result.image, document.copy(0, 0, 400, 600)));
    // With no earlier strip to join, the frame under way is enough and no second look is taken.
    EXPECT_EQ(source->frames, 1);
}

TEST_F(ScrollingSessionTest, CancelAfterStripsWereJoinedEndsCancelled)
{
    start(scrollingDocument({400, 3000}, 15), true);
    // 900 rows are the first 600 plus two steps of 150, so there is joined content for the cancel
    // to discard.
    ASSERT_TRUE(eventually([&] { return joined.height() >= 900; }));
    EXPECT_TRUE(session.finish(false));
    const Outcome result = ended();
    EXPECT_EQ(result.kind, Outcome::Kind::cancelled);
    EXPECT_TRUE(result.image.isNull());
}

TEST_F(ScrollingSessionTest, DoneDuringRegionSelectionCancelsAndClosesTheSelection)
{
    start(scrollingDocument({400, 3000}, 16));
    source->holdPrepare = true;
    ASSERT_TRUE(eventually([&] { return source->waiting; }));
    EXPECT_EQ(session.phase(), ScrollingSession::Phase::preparing);
    EXPECT_FALSE(session.setAutomatic(true));
    // Done is accepted during preparation, but with no frame to save it ends as a cancel. The
    // session's closeSelection reaches the source's cancelSelection() through the fixture.
    EXPECT_TRUE(session.finish(true));
    EXPECT_EQ(ended().kind, Outcome::Kind::cancelled);
    EXPECT_FALSE(started);
    EXPECT_EQ(source->frames, 0);
}

TEST_F(ScrollingSessionTest, AFrameFailureEndsTheCaptureUntilAFrameIsKeptThenPausesIt)
{
    start(scrollingDocument({400, 3000}, 17));
    // Set after start(), which makes a new source, and before the event loop turns, so it meets
    // the very first frame.
    source->frameFailures = {QStringLiteral("The region went away.")};
    const Outcome first = ended();
    EXPECT_EQ(first.kind, Outcome::Kind::failed);
    EXPECT_EQ(first.error, QStringLiteral("The region went away."));

    // Without this, ended() would return the first capture's failure.
    outcome.reset();
    start(scrollingDocument({400, 3000}, 18));
    afterUpdate = [this] {
        if (updates.size() == 1) source->frameFailures = {QStringLiteral("The window moved.")};
    };
    ASSERT_TRUE(eventually([&] { return !pauses.empty(); }));
    EXPECT_EQ(pauses.back(), QStringLiteral("The window moved."));
    EXPECT_EQ(automation.back(), ScrollAutomationStatus::paused(Reason::unavailable));
    const int frames = source->frames;
    spinEvents(30);
    EXPECT_EQ(source->frames, frames); // paused: no frames taken

    session.resumeFrames();
    // Checked without waiting: resumeFrames() reports the end of the pause before it returns.
    EXPECT_EQ(pauses.back(), std::nullopt);
    ASSERT_TRUE(eventually([&] { return source->frames > frames; }));
    session.finish(true);
    EXPECT_EQ(ended().kind, Outcome::Kind::saved);
}

TEST_F(ScrollingSessionTest, TheSizeLimitFailsWithNothingJoinedAndSavesOtherwise)
{
    const QImage document = scrollingDocument({400, 3000}, 19);
    start(document);
    // So few pixels in all show that the length of a side alone is refused.
    source->queuedFrames = {QImage(32001, 1, QImage::Format_RGB32)};
    const Outcome refused = ended();
    EXPECT_EQ(refused.kind, Outcome::Kind::failed);
    EXPECT_EQ(refused.error, QStringLiteral("That capture is too large. Choose a smaller area."));

    outcome.reset();
    start(document);
    // The same oversized frame after a good one ends the capture without finish() being called,
    // and keeps what was already joined.
    source->queuedFrames = {document.copy(0, 0, 400, 600), QImage(32001, 1, QImage::Format_RGB32)};
    const Outcome saved = ended();
    ASSERT_EQ(saved.kind, Outcome::Kind::saved);
    EXPECT_EQ(saved.image.size(), QSize(400, 600));
    EXPECT_EQ(updates.back(), Update::limit());
}

TEST_F(ScrollingSessionTest, AutomationWithoutATargetOrWithAFailingStepLeavesManualCapture)
{
    start(scrollingDocument({400, 3000}, 20));
    ASSERT_TRUE(eventually([&] { return started; }));
    source->hasTarget = false;
    // A missing target is found at once, so the call itself returns false.
    EXPECT_FALSE(session.setAutomatic(true));
    EXPECT_EQ(automation.back(), ScrollAutomationStatus::paused(Reason::unavailable));

    source->hasTarget = true;
    source->stepFailure = QStringLiteral("Could not start automatic scrolling. Continue manually.");
    // Returns true because the step is tried only later; its failure arrives as a pause carrying
    // the step's sentence.
    EXPECT_TRUE(session.setAutomatic(true));
    EXPECT_EQ(automation.back(), ScrollAutomationStatus::running());
    ASSERT_TRUE(automationIs(ScrollAutomationStatus::paused(Reason::unavailable)));
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.back(), source->stepFailure);

    session.resumeFrames();
    // Switching off is accepted even though automation has already paused, and the reason changes
    // from unavailable to user.
    EXPECT_TRUE(session.setAutomatic(false));
    EXPECT_EQ(automation.back(), ScrollAutomationStatus::paused(Reason::user));
    session.finish(true);
    EXPECT_EQ(ended().kind, Outcome::Kind::saved);
}
