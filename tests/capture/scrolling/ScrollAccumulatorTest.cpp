#include "capture/scrolling/ScrollAccumulator.h"
#include "capture/scrolling/ScrollMatcher.h"
#include "support/AwaitTask.h"
#include "support/ScrollingDocument.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <utility>

using namespace vesk;
using vesk::test::scrollingDocument;
using vesk::test::samePixels;
using vesk::test::scrollingNoise;
using vesk::test::textLines;
using vesk::test::awaitTask;
using Update = ScrollAccumulator::Update;

namespace {

Update appendFrame(ScrollAccumulator& accumulator, const QImage& frame)
{
    return awaitTask(accumulator.append(frame));
}

} // namespace

TEST(ScrollAccumulator, JoinsTheNewStripsIntoTheDocumentsOpening)
{
    for (const ScrollAxis axis : allScrollAxes) {
        const bool vertical = axis == ScrollAxis::vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const QImage page = scrollingDocument(vertical ? QSize(800, 4000) : QSize(4000, 600), 17);
        const QSize viewport(800, 600);
        const auto view = [&](int offset) {
            return page.copy(QRect(vertical ? QPoint(0, offset) : QPoint(offset, 0), viewport));
        };
        const int start = vertical ? 600 : 800;

        ScrollAccumulator accumulator(axis);
        EXPECT_EQ(appendFrame(accumulator, view(0)), Update::first());
        EXPECT_EQ(appendFrame(accumulator, view(0)), Update::unchanged());
        // A frame that matches nothing leaves the last accepted frame as the reference.
        EXPECT_EQ(appendFrame(accumulator, scrollingNoise(viewport, 5)), Update::unmatched());
        EXPECT_EQ(appendFrame(accumulator, view(150)), Update::appended(start + 150));
        EXPECT_EQ(appendFrame(accumulator, view(300)), Update::appended(start + 300));
        EXPECT_EQ(appendFrame(accumulator, view(450)), Update::appended(start + 450));
        EXPECT_EQ(accumulator.size(), vertical ? QSize(800, 1050) : QSize(1250, 600));

        const QImage joined = awaitTask(accumulator.finish());
        EXPECT_TRUE(samePixels(joined, page.copy(QRect(QPoint(0, 0), accumulator.size()))));
    }
}

TEST(ScrollAccumulator, FixedBandsInsideTheRegionAreMatchedAroundAndJoinedOnce)
{
    // A view with a 2-pixel border, a fixed header and footer, and a scroll bar whose thumb moves: only
    // the page between header and footer scrolls.
    for (const ScrollAxis axis : allScrollAxes) {
        const bool vertical = axis == ScrollAxis::vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const QImage page = scrollingDocument(vertical ? QSize(760, 3000) : QSize(3000, 560), 23);
        const int header = 40;
        const int footer = 30;
        const int shown = 500; // the page's part of the view along the axis
        const auto view = [&](int offset) {
            QImage frame(vertical ? QSize(800, 2 + header + shown + footer + 2) : QSize(2 + header + shown + footer + 2, 600),
                         QImage::Format_RGB32);
            frame.fill(Qt::black); // the border
            QPainter painter(&frame);
            const QRect inside = frame.rect().adjusted(2, 2, -2, -2);
            painter.fillRect(inside, QColor(QStringLiteral("#d0d8e0")));
            painter.drawText(inside.adjusted(8, 8, 0, 0), QStringLiteral("Fixed header"));
            const QPoint at = vertical ? QPoint(2, 2 + header) : QPoint(2 + header, 2);
            painter.drawImage(at, page, QRect(vertical ? QPoint(0, offset) : QPoint(offset, 0),
                                              vertical ? QSize(760, shown) : QSize(shown, 560)));
            // The scroll bar along the far side, its thumb following the offset.
            const QRect bar = vertical ? QRect(800 - 2 - 36, 2 + header, 36, shown) : QRect(2 + header, 600 - 2 - 36, shown, 36);
            painter.fillRect(bar, Qt::lightGray);
            const int thumb = offset * shown / 3000;
            painter.fillRect(vertical ? QRect(bar.x(), bar.y() + thumb, 36, 60) : QRect(bar.x() + thumb, bar.y(), 60, 36), Qt::darkGray);
            return frame;
        };

        ScrollAccumulator accumulator(axis);
        EXPECT_EQ(appendFrame(accumulator, view(0)), Update::first());
        const int length = 2 + header + shown + footer + 2;
        EXPECT_EQ(appendFrame(accumulator, view(120)), Update::appended(length + 120));
        EXPECT_EQ(appendFrame(accumulator, view(300)), Update::appended(length + 300));
        // The last, short scroll to the page's end.
        EXPECT_EQ(appendFrame(accumulator, view(317)), Update::appended(length + 317));

        // Header once, the page from its start to the last place shown, footer once.
        const QImage joined = awaitTask(accumulator.finish());
        ASSERT_EQ(joined.size(), vertical ? QSize(800, length + 317) : QSize(length + 317, 600));
        const QImage last = view(317);
        const int end = 2 + header + 317 + shown;
        const QRect opening = vertical ? QRect(0, 0, 800, 2 + header + shown) : QRect(0, 0, 2 + header + shown, 600);
        EXPECT_TRUE(samePixels(joined.copy(opening), view(0).copy(opening)));
        const QRect pageOnly = vertical ? QRect(2, 2 + header, 760, 317 + shown) : QRect(2 + header, 2, 317 + shown, 560);
        EXPECT_TRUE(samePixels(joined.copy(pageOnly), page.copy(vertical ? QRect(0, 0, 760, 317 + shown) : QRect(0, 0, 317 + shown, 560))));
        const QRect closing = vertical ? QRect(0, end, 800, footer + 2) : QRect(end, 0, footer + 2, 600);
        EXPECT_TRUE(samePixels(joined.copy(closing), last.copy(vertical ? QRect(0, length - footer - 2, 800, footer + 2)
                                                                       : QRect(length - footer - 2, 0, footer + 2, 600))));
    }
}

TEST(ScrollAccumulator, AFrameTakenWhileTheViewRedrewIsReplacedOrLeftOut)
{
    // A view scrolls by copying its content up and then drawing the lines that came in; a frame taken in
    // between still shows the old lines there (all of them, or those not drawn yet). It matches its
    // predecessor, but the next frame disagrees with its stale band and is joined to the frame before it.
    for (const ScrollAxis axis : allScrollAxes) {
        const bool vertical = axis == ScrollAxis::vertical;
        const QImage page = scrollingDocument(vertical ? QSize(800, 3000) : QSize(3000, 600), 31);
        const QSize viewport(800, 600);
        const int length = vertical ? 600 : 800;
        const auto view = [&](int offset) {
            return page.copy(QRect(vertical ? QPoint(0, offset) : QPoint(offset, 0), viewport));
        };
        const auto torn = [&](int from, int to, int stale) {
            QImage frame = view(to);
            QPainter painter(&frame);
            const QRect band = vertical ? QRect(0, length - stale, 800, stale) : QRect(length - stale, 0, stale, 600);
            painter.drawImage(band.topLeft(), view(from), band);
            return frame;
        };
        const auto joinedMatches = [&](ScrollAccumulator& accumulator) {
            return samePixels(awaitTask(accumulator.finish()), page.copy(QRect(QPoint(0, 0), accumulator.size())));
        };

        for (const int stale : {120, 60}) {
            SCOPED_TRACE(QStringLiteral("%1, stale %2").arg(vertical ? "vertical" : "horizontal").arg(stale).toStdString());
            ScrollAccumulator accumulator(axis);
            ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
            ASSERT_EQ(appendFrame(accumulator, view(100)), Update::appended(length + 100));
            EXPECT_EQ(appendFrame(accumulator, torn(100, 220, stale)), Update::appended(length + 220));
            EXPECT_FALSE(accumulator.settled());
            EXPECT_EQ(appendFrame(accumulator, view(340)), Update::appended(length + 340));
            EXPECT_EQ(appendFrame(accumulator, view(460)), Update::appended(length + 460));
            EXPECT_EQ(appendFrame(accumulator, view(460)), Update::unchanged());
            EXPECT_TRUE(accumulator.settled());
            EXPECT_TRUE(joinedMatches(accumulator));
        }

        // Nothing after it: the unsettled strip can be left out, and what was settled stays whole.
        ScrollAccumulator accumulator(axis);
        ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
        ASSERT_EQ(appendFrame(accumulator, view(150)), Update::appended(length + 150));
        ASSERT_EQ(appendFrame(accumulator, torn(150, 300, 150)), Update::appended(length + 300));
        accumulator.dropUnsettled();
        EXPECT_EQ(accumulator.size(), vertical ? QSize(800, 750) : QSize(950, 600));
        EXPECT_TRUE(joinedMatches(accumulator));
    }
}

TEST(ScrollAccumulator, TheViewRedrawnAfterATallStaleBandTakesTheTornFramesPlace)
{
    // The torn frame's stale band is 80 lines or more, taller than the notch: the redrawn lines below the
    // lines that stayed in place show the stale ones moved on by a notch, and must not be joined as one.
    for (const ScrollAxis axis : allScrollAxes) {
        const bool vertical = axis == ScrollAxis::vertical;
        const QImage page = scrollingDocument(vertical ? QSize(800, 3000) : QSize(3000, 600), 41);
        const QSize viewport(800, 600);
        const int length = vertical ? 600 : 800;
        const auto view = [&](int offset) {
            return page.copy(QRect(vertical ? QPoint(0, offset) : QPoint(offset, 0), viewport));
        };
        for (const auto& [notch, stale] : {std::pair{50, 80}, std::pair{50, 200}, std::pair{120, 200}}) {
            SCOPED_TRACE(QStringLiteral("%1, notch %2, stale %3").arg(vertical ? "vertical" : "horizontal").arg(notch).arg(stale).toStdString());
            QImage torn = view(100 + notch);
            QPainter painter(&torn);
            const QRect band = vertical ? QRect(0, length - stale, 800, stale) : QRect(length - stale, 0, stale, 600);
            painter.drawImage(band.topLeft(), view(100), band);
            painter.end();

            ScrollAccumulator accumulator(axis);
            ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
            ASSERT_EQ(appendFrame(accumulator, view(100)), Update::appended(length + 100));
            ASSERT_EQ(appendFrame(accumulator, torn), Update::appended(length + 100 + notch));
            EXPECT_EQ(appendFrame(accumulator, view(100 + notch)), Update::appended(length + 100 + notch));
            EXPECT_EQ(appendFrame(accumulator, view(100 + notch)), Update::unchanged());
            EXPECT_TRUE(accumulator.settled());
            EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()), page.copy(QRect(QPoint(0, 0), accumulator.size()))));
        }
    }
}

TEST(ScrollAccumulator, AfterARefusedFrameOnlyAFrameThatContinuesFromTheLastJoinIsJoined)
{
    // Sixteen numbered lines, then a rule and a blank line over and over: past the numbers, every shift
    // by a multiple of the period agrees exactly, and only the shift joined before could choose.
    QStringList lines;
    for (int n = 1; n <= 16; ++n) lines.append(QStringLiteral("Line %1 text").arg(n));
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("- - - - - - - -") << QString();
    const QImage page = textLines(400, lines);
    const auto view = [&](int offset) { return page.copy(0, offset, 400, 320); };

    ScrollAccumulator accumulator(ScrollAxis::vertical);
    ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
    ASSERT_EQ(appendFrame(accumulator, view(100)), Update::appended(420));
    EXPECT_EQ(appendFrame(accumulator, scrollingNoise({400, 320}, 8)), Update::unmatched());
    // Far on: it agrees with the last joined frame 100 pixels on, and with others, but it is not there.
    EXPECT_EQ(appendFrame(accumulator, view(1000)), Update::unmatched());
    EXPECT_EQ(accumulator.size(), QSize(400, 420));
    // The view came back to where the last join left it and went on from there.
    EXPECT_EQ(appendFrame(accumulator, view(200)), Update::appended(520));
    EXPECT_EQ(appendFrame(accumulator, view(300)), Update::appended(620));
    EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()), page.copy(0, 0, 400, 620)));
}

TEST(ScrollAccumulator, FramesOfTheBackgroundAlonePastTheEndKeepTheVerdictOnTheFrameBefore)
{
    // A viewer that scrolls on past its last line, until only its background shows: no shift can be told
    // from such a frame, and it holds nothing the capture lacks.
    QStringList lines;
    for (int n = 1; n <= 40; ++n) lines.append(QStringLiteral("Row %1 text").arg(n));
    for (int blank = 0; blank < 40; ++blank) lines.append(QString());
    for (const ScrollAxis axis : allScrollAxes) {
        const bool vertical = axis == ScrollAxis::vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const QImage page = vertical ? textLines(400, lines) : vesk::test::transposed(textLines(400, lines));
        const auto view = [&](int offset) {
            return vertical ? page.copy(0, offset, 400, 320) : page.copy(offset, 0, 320, 400);
        };
        const QSize viewport = view(0).size();

        ScrollAccumulator accumulator(axis);
        ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
        for (int offset = 60; offset <= 780; offset += 60) {
            ASSERT_EQ(appendFrame(accumulator, view(offset)), Update::appended(320 + offset)) << offset;
        }
        // The last line has scrolled away.
        EXPECT_EQ(appendFrame(accumulator, view(840)), Update::unchanged());
        EXPECT_EQ(appendFrame(accumulator, view(900)), Update::unchanged());
        // After a refused frame the background alone does not pass for a join.
        EXPECT_EQ(appendFrame(accumulator, scrollingNoise(viewport, 4)), Update::unmatched());
        EXPECT_EQ(appendFrame(accumulator, view(900)), Update::unmatched());
        EXPECT_EQ(appendFrame(accumulator, view(780)), Update::unchanged());
        EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()),
                               vertical ? page.copy(0, 0, 400, 1100) : page.copy(0, 0, 1100, 400)));
    }
}

TEST(ScrollAccumulator, SizeLimits)
{
    EXPECT_TRUE(ScrollAccumulator::withinLimits(32000, 3125)); // exactly 100,000,000 pixels
    EXPECT_FALSE(ScrollAccumulator::withinLimits(32000, 3126));
    EXPECT_FALSE(ScrollAccumulator::withinLimits(32001, 1));
    EXPECT_FALSE(ScrollAccumulator::withinLimits(1, 32001));

    // Refused even as the first frame, and nothing is kept.
    ScrollAccumulator accumulator(ScrollAxis::horizontal);
    EXPECT_EQ(appendFrame(accumulator, scrollingNoise({32001, 1}, 1)), Update::limit());
    EXPECT_EQ(accumulator.size(), QSize(0, 0));
    const QImage frame = scrollingNoise({300, 200}, 2);
    EXPECT_EQ(appendFrame(accumulator, frame), Update::first());
    EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()), frame));
}

TEST(ScrollAccumulator, AStripPastTheLimitIsRefusedAndChangesNothing)
{
    // Frames 48 × 2,000 walk down a noise column until the result is 31,990 pixels high.
    const QImage column = scrollingNoise({48, 32500}, 9);
    const auto view = [&](int offset) { return column.copy(0, offset, 48, 2000); };
    ScrollAccumulator accumulator(ScrollAxis::vertical);
    ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
    int offset = 0;
    for (int i = 0; i < 19; ++i) {
        offset += 1500;
        ASSERT_EQ(appendFrame(accumulator, view(offset)), Update::appended(2000 + offset));
    }
    offset += 1490;
    ASSERT_EQ(appendFrame(accumulator, view(offset)), Update::appended(31990));

    EXPECT_EQ(appendFrame(accumulator, view(offset + 11)), Update::limit());
    EXPECT_EQ(accumulator.height(), 31990);
    // Still matched against the last accepted frame.
    EXPECT_EQ(appendFrame(accumulator, view(offset + 10)), Update::appended(32000));
}

TEST(ScrollAccumulator, AViewFinishingItsRedrawInPlaceIsNotTakenForAFarScroll)
{
    // Numbered rows between runs of equal rules and blank lines, 240 pixels a block. A notch scrolls the
    // view 50 pixels, and a frame is taken before the view has redrawn its lower lines: they still show
    // what was there. The next frame shows the same place, redrawn: its top rules agree with the stale
    // rules of the torn frame one block further on, a shift the lines above them, unchanged, deny.
    QStringList lines;
    for (int block = 0; block < 6; ++block) {
        for (int n = 1; n <= 4; ++n) lines.append(QStringLiteral("Row %1 text").arg(block * 4 + n));
        for (int rule = 0; rule < 5; ++rule) lines.append(QStringLiteral("------------------"));
        for (int blank = 0; blank < 3; ++blank) lines.append(QString());
    }
    const QImage page = textLines(400, lines);
    const auto view = [&](int offset) { return page.copy(0, offset, 400, 320); };
    const int stale = 62;
    QImage torn = view(330);
    QPainter painter(&torn);
    painter.drawImage(QPoint(0, 320 - stale), view(280), QRect(0, 320 - stale, 400, stale));
    painter.end();

    EXPECT_EQ(ScrollMatcher::displacement(torn, view(330), ScrollAxis::vertical, 50), std::nullopt);

    ScrollAccumulator accumulator(ScrollAxis::vertical);
    ASSERT_EQ(appendFrame(accumulator, view(230)), Update::first());
    ASSERT_EQ(appendFrame(accumulator, view(280)), Update::appended(370));
    ASSERT_EQ(appendFrame(accumulator, torn), Update::appended(420));
    // Joined in place of the torn frame, to the one before it.
    EXPECT_EQ(appendFrame(accumulator, view(330)), Update::appended(420));
    EXPECT_EQ(appendFrame(accumulator, view(380)), Update::appended(470));
    EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()), page.copy(0, 230, 400, 470)));
}

TEST(ScrollAccumulator, ATornFramesStaleLinesAreNotTakenForItsNewOnes)
{
    // Numbered lines of 20 pixels in a view of 16; a notch scrolls 5 lines. The torn frame was taken after
    // the view moved its content up a notch but before it drew the 5 lines that came in: there it still shows
    // the 5 lines that were there before, the same as the 5 just above them.
    QStringList lines;
    for (int n = 1; n <= 60; ++n) lines.append(QStringLiteral("Line %1 text").arg(n));
    const QImage page = textLines(400, lines);
    const auto view = [&](int offset) { return page.copy(0, offset, 400, 320); };
    QImage torn = view(200);
    QPainter painter(&torn);
    painter.drawImage(QPoint(0, 220), view(100), QRect(0, 220, 400, 100));
    painter.end();

    {
        SCOPED_TRACE("the next frame overlaps the torn one in its stale lines alone");
        // Six lines on, the next frame's top 5 lines are those stale ones: they agree 11 lines on.
        ScrollAccumulator accumulator(ScrollAxis::vertical);
        ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
        ASSERT_EQ(appendFrame(accumulator, view(100)), Update::appended(420));
        ASSERT_EQ(appendFrame(accumulator, torn), Update::appended(520));
        EXPECT_EQ(appendFrame(accumulator, view(320)), Update::appended(640));
        EXPECT_EQ(appendFrame(accumulator, view(420)), Update::appended(740));
        EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()), page.copy(0, 0, 400, 740)));
    }
    // The view stays torn for a frame; the next one shows it redrawn, or already a notch further on.
    for (const int next : {200, 300}) {
        SCOPED_TRACE(next);
        ScrollAccumulator accumulator(ScrollAxis::vertical);
        ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
        ASSERT_EQ(appendFrame(accumulator, view(100)), Update::appended(420));
        ASSERT_EQ(appendFrame(accumulator, torn), Update::appended(520));
        EXPECT_EQ(appendFrame(accumulator, torn), Update::unchanged());
        // Shown again, it would be saved if nothing followed.
        EXPECT_TRUE(accumulator.settled());
        EXPECT_EQ(appendFrame(accumulator, view(next)), Update::appended(320 + next));
        EXPECT_EQ(appendFrame(accumulator, view(next + 100)), Update::appended(420 + next));
        EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()), page.copy(0, 0, 400, 420 + next)));
    }
    {
        SCOPED_TRACE("a strip shown again stays when a cursor shows in place, or the view goes back");
        ScrollAccumulator accumulator(ScrollAxis::vertical);
        ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
        ASSERT_EQ(appendFrame(accumulator, view(100)), Update::appended(420));
        ASSERT_EQ(appendFrame(accumulator, view(200)), Update::appended(520));
        ASSERT_EQ(appendFrame(accumulator, view(200)), Update::unchanged());
        QImage cursor = view(200);
        QPainter(&cursor).fillRect(QRect(160, 303, 10, 14), Qt::black);
        EXPECT_EQ(appendFrame(accumulator, cursor), Update::unchanged());
        EXPECT_EQ(appendFrame(accumulator, view(100)), Update::unmatched());
        EXPECT_EQ(accumulator.size(), QSize(400, 520));
        EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()), page.copy(0, 0, 400, 520)));
    }
}
