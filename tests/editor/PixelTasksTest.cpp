/*
 * Tests the life of a pixel task: an operation works on a flattened copy of the picture while the
 * document stays usable, and its result lands only if the document is still as it was when the
 * task began. A gate holds the operation back so that a test can cancel, edit, undo or close the
 * editor in between, then let it finish and wait for the task. Smart selection and object erasing
 * are run through the same path with real pixel work. Each outcome is read from the status line,
 * the marks, the base image and the undo stack.
 */
#include "EditorFixtures.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using namespace vesk::testing;

namespace {

const QString canceled = QStringLiteral("Canceled. Your screenshot is unchanged.");
const QString changed = QStringLiteral("The image changed. Please try again.");

// An operation that waits for the test's go-ahead before it hands back its result.
struct Gate {
    // Starts with no permits, so an operation blocks until the test releases one, and each release
    // lets a single operation through.
    QSemaphore go;

    // The returned function keeps a pointer to this gate, so the gate must outlive the operation:
    // a test waits for its task before it ends. The operation has to run on another thread, since
    // blocking the test's own would keep the release from ever coming.
    EditorDocument::PixelOperation returning(EditorDocument::PixelResult result)
    {
        return [this, result](const QImage&, const std::function<bool()>&) {
            go.acquire();
            return result;
        };
    }
};

// The pixel count is an arbitrary marker by which a test recognises that this very result has
// landed.
EditorDocument::PixelResult selection(QRectF bounds)
{
    return ImageRegions::Selection{bounds, 7};
}

} // namespace

TEST(PixelTasks, SelectionLandsWithItsWholePixelSize)
{
    const auto doc = document();
    Gate gate;
    auto task = doc->processPixels(QStringLiteral("Working…"), gate.returning(selection(QRectF(3, 4, 120.7, 45.2))));
    EXPECT_TRUE(doc->processingPixels());
    EXPECT_TRUE(doc->pixelOperationID());
    EXPECT_EQ(doc->info(), QStringLiteral("Working…"));

    // A second request while one runs is ignored without a word.
    auto second = doc->processPixels(QStringLiteral("Second"), gate.returning(selection(QRectF())));
    // The gate is still closed, so this wait can end only because the second operation was never
    // started.
    QCoro::waitFor(second);
    EXPECT_EQ(doc->info(), QStringLiteral("Working…"));

    gate.go.release();
    QCoro::waitFor(task);
    ASSERT_TRUE(doc->regionSelection());
    EXPECT_EQ(doc->regionSelection()->pixelCount, 7);
    // The size is cut to whole pixels, not rounded: 120.7 shows as 120.
    EXPECT_EQ(doc->info(), QStringLiteral("Selected bounds: 120 × 45 px. Enter crops; Escape clears."));
    EXPECT_FALSE(doc->processingPixels());
    EXPECT_FALSE(doc->pixelOperationID());
}

TEST(PixelTasks, ACancelledTaskLandsNothingWhenItEnds)
{
    const auto doc = document();
    doc->add(mark(EditTool::rectangle, {1, 1}, {5, 5}));
    const auto marks = doc->annotations();
    Gate gate;
    // The result is 10 × 10 while the document is 1000 × 800, so an erase that landed by mistake
    // would show in the size of the base.
    auto task = doc->processPixels(QStringLiteral("Erasing the object…"), gate.returning(EditorDocument::Erased{solidImage(10, 10)}));
    // The document is free again at once, although the operation itself still waits at the gate.
    // Its late result must then change nothing, not even the message.
    doc->cancelPixelOperation();
    EXPECT_FALSE(doc->processingPixels());
    EXPECT_EQ(doc->info(), canceled);

    gate.go.release();
    QCoro::waitFor(task);
    EXPECT_EQ(doc->base().size(), QSize(1000, 800));
    EXPECT_EQ(doc->annotations(), marks);
    EXPECT_EQ(doc->info(), canceled);
    EXPECT_FALSE(doc->processingPixels());
}

TEST(PixelTasks, AnEditMeanwhileDropsTheResult)
{
    const auto doc = document();
    const auto before = doc->base();
    Gate gate;
    auto task = doc->processPixels(QStringLiteral("Erasing the object…"), gate.returning(EditorDocument::Erased{solidImage(10, 10)}));
    // Unlike a cancel, an edit leaves the task running. The change is noticed when the result
    // arrives, which is then thrown away with its own message.
    doc->add(mark(EditTool::line, {0, 0}, {9, 9}));
    gate.go.release();
    QCoro::waitFor(task);
    EXPECT_EQ(doc->info(), changed);
    EXPECT_EQ(doc->base(), before);
    EXPECT_EQ(doc->annotations().size(), 1);
    EXPECT_FALSE(doc->processingPixels());
}

TEST(PixelTasks, UndoCancelsTheTask)
{
    const auto doc = document();
    doc->add(mark(EditTool::line, {0, 0}, {9, 9}));
    Gate gate;
    auto task = doc->processPixels(QStringLiteral("Finding…"), gate.returning(selection(QRectF(0, 0, 5, 5))));
    // Undo both cancels the task and sets its own message, which neither the cancellation nor the
    // late result may replace.
    doc->undo();
    EXPECT_EQ(doc->info(), QStringLiteral("Undid the last edit."));
    EXPECT_FALSE(doc->processingPixels());
    gate.go.release();
    QCoro::waitFor(task);
    EXPECT_FALSE(doc->regionSelection());
    EXPECT_EQ(doc->info(), QStringLiteral("Undid the last edit."));
}

TEST(PixelTasks, FailuresReachTheStatusLine)
{
    struct Case {
        std::function<void()> fail;
        QString info;
    };
    const Case cases[] = {
        {[] { throw VeskError(QStringLiteral("Could not read screenshot pixels.")); }, QStringLiteral("Could not read screenshot pixels.")},
        {[] { throw CancellationError(); }, canceled},
    };
    for (const Case& c : cases) {
        const auto doc = document();
        QCoro::waitFor(doc->processPixels(QStringLiteral("Working…"), [&c](const QImage&, const std::function<bool()>&) -> EditorDocument::PixelResult {
            c.fail();
            // Never reached, because both cases throw; it only gives the function a value to
            // return.
            return ImageRegions::Selection{};
        }));
        EXPECT_EQ(doc->info(), c.info);
        EXPECT_FALSE(doc->processingPixels());
        EXPECT_TRUE(doc->undoStack().isEmpty());
    }
}

TEST(PixelTasks, TheOperationSeesTheFlattenedImage)
{
    const auto doc = document(40, 30);
    Annotation cover = mark(EditTool::redact, {10, 10}, {20, 20});
    doc->add(cover);
    QRgb seen = 0;
    QCoro::waitFor(doc->processPixels(QString(), [&seen](const QImage& image, const std::function<bool()>&) -> EditorDocument::PixelResult {
        // Written by the operation and read only after the wait has ended, so the two never touch
        // it at the same time. The point lies inside the cover.
        seen = image.pixel(15, 15);
        return ImageRegions::Selection{};
    }));
    EXPECT_EQ(seen, qRgb(0, 0, 0)) << "the cover is burned into the picture the operation reads";
}

// A use of the closed editor when the result arrives shows in the sanitizer build.
TEST(PixelTasks, ClosingTheEditorWhileATaskRunsLetsTheTaskEndWithoutACrash)
{
    auto doc = document();
    Gate gate;
    auto task = doc->processPixels(QString(), gate.returning(selection(QRectF(0, 0, 5, 5))));
    // The task is still blocked at the gate when its document goes, so the result arrives with
    // nobody left to take it. The gate itself lives on until the wait is over.
    doc.reset();
    gate.go.release();
    QCoro::waitFor(task);
    EXPECT_TRUE(task.isReady());
}

TEST(SmartSelection, UsesTheToleranceClampedAndTruncated)
{
    // Column x has grey level x, so the tolerance decides how many columns join the clicked one.
    QImage ramp(100, 3, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 3; ++y) ramp.setPixel(x, y, qRgb(x, x, x));
    }
    struct Case {
        double tolerance;
        double width;
    };
    // The click is on column 0, level 0, so a tolerance of t joins columns 0 to t, which is t + 1
    // of them. 80 is clamped to 64 and gives 65, -3 becomes 0 and gives 1, and 12.9 is cut to 12
    // and gives 13. A value that is not a number acts like 12.
    const Case cases[] = {{80, 65}, {-3, 1}, {12.9, 13}, {std::numeric_limits<double>::quiet_NaN(), 13}};
    for (const Case& c : cases) {
        EditorDocument doc(ramp, captureItem(100, 3), std::nullopt, nullptr);
        // A made-up selection, so that the check below can see it being cleared.
        doc.setSelectedID(QUuid::createUuid());
        doc.setSelectionTolerance(c.tolerance);
        QCoro::waitFor(doc.selectRegion(QPointF(0.5, 1)));
        EXPECT_EQ(doc.tool(), EditTool::smartSelect);
        EXPECT_FALSE(doc.selectedID());
        ASSERT_TRUE(doc.regionSelection()) << c.tolerance;
        EXPECT_EQ(doc.regionSelection()->bounds, QRectF(0, 0, c.width, 3)) << c.tolerance;
    }
}

TEST(ObjectErase, FlattensKeepsCoversAndUndoes)
{
    const auto doc = document(60, 40);
    const Annotation cover = mark(EditTool::redact, {10, 10}, {20, 20});
    doc->add(cover);
    doc->add(mark(EditTool::line, {0, 39}, {59, 39}));
    const auto marks = doc->annotations();
    // The area takes in the whole cover and also plain white at (30, 8), so one erase shows both
    // outcomes. The line along the bottom lies outside and is merely flattened.
    QCoro::waitFor(doc->erase(QRectF(5, 5, 30, 20)));
    EXPECT_EQ(doc->info(), QStringLiteral("Object erased. Existing edits were flattened. Undo restores them."));
    EXPECT_TRUE(doc->annotations().isEmpty());
    EXPECT_FALSE(doc->selectedID());
    EXPECT_EQ(doc->base().pixel(15, 15), qRgb(0, 0, 0)) << "the cover stays black";
    EXPECT_EQ(doc->base().pixel(30, 8), qRgb(255, 255, 255)) << "refilled from the white around it";

    doc->undo();
    EXPECT_EQ(doc->annotations(), marks);
    // White again, because the cover is back as a mark and no longer part of the base image.
    EXPECT_EQ(doc->base().pixel(15, 15), qRgb(255, 255, 255));
}

TEST(ObjectErase, RefusalsAndBusyDocument)
{
    const auto doc = document(60, 40);
    QCoro::waitFor(doc->erase(QRectF(5, 5, 1, 20)));
    EXPECT_EQ(doc->info(), QStringLiteral("Select an area at least 2 × 2 pixels."));
    // Covers the whole 60 × 40 image even after cutting it to the edges, which leaves no
    // surroundings to refill from.
    QCoro::waitFor(doc->erase(QRectF(-5, -5, 100, 100)));
    EXPECT_EQ(doc->info(), QStringLiteral("Leave some clear background around the object, then try again."));

    Gate gate;
    auto running = doc->processPixels(QStringLiteral("Finding…"), gate.returning(selection(QRectF(0, 0, 5, 5))));
    QCoro::waitFor(doc->erase(QRectF(5, 5, 10, 10)));
    EXPECT_EQ(doc->info(), QStringLiteral("Finding…")) << "an erase while a selection runs does nothing";
    gate.go.release();
    // Lets the held operation finish before the gate it points to goes out of scope.
    QCoro::waitFor(running);
}

TEST(CalloutSource, ClampedIntoTheImageWithOneUndoStep)
{
    const auto doc = document(1000, 800);
    Annotation callout = mark(EditTool::magnify, {100, 100}, {200, 200});
    doc->add(callout);
    doc->setChoosingMagnifierSource(true);
    const auto steps = doc->undoStack().size();
    // Each coordinate is clamped on its own: -20 becomes 0 and 5000 becomes the image height of
    // 800. Setting the source also ends the choosing mode.
    doc->setMagnifierSource(QPointF(-20, 5000));
    EXPECT_EQ(doc->annotations().first().magnifierSource, QPointF(0, 800));
    EXPECT_FALSE(doc->choosingMagnifierSource());
    EXPECT_EQ(doc->info(), QStringLiteral("Callout source updated."));
    EXPECT_EQ(doc->undoStack().size(), steps + 1);

    // A coordinate that is not a number cannot be clamped, so the call is ignored and records no
    // undo step.
    doc->setMagnifierSource(QPointF(std::numeric_limits<double>::quiet_NaN(), 1));
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
}
