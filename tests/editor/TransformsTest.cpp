/*
 * Checks the operations that change or read the whole image: rotating, flipping, resizing, picking
 * a colour and importing a picture. Most tests compare the base image, the annotations, the
 * message and the undo stack before and after one call. Colour picking and importing go through
 * Platform, whose clipboard and file panels are shared by the whole process, so fixtures put fakes
 * in place and remove them afterwards. Pixel tasks and imports finish later, so those tests wait
 * for them before reading the result.
 */
#include "EditorFixtures.h"

#include "support/FakeClipboard.h"
#include "support/FakeFilePanels.h"
#include "support/Eventually.h"
#include "support/HeldThreadPool.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTransform>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// qRgb sets full alpha, so these values compare equal to what QImage::pixel returns for an opaque
// image.
const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0);

// White with a coloured pixel in three corners: top-left red, top-right green, bottom-left blue.
std::unique_ptr<EditorDocument> corners(int width, int height)
{
    // Three different corners are enough to tell a turn from a mirror image, which one marked
    // corner could not do.
    QImage image = solidImage(width, height);
    image.setPixel(0, 0, red);
    image.setPixel(width - 1, 0, green);
    image.setPixel(0, height - 1, blue);
    return std::make_unique<EditorDocument>(image, captureItem(width, height), std::nullopt, nullptr);
}

} // namespace

TEST(Transforms, RotateTurnsAQuarterCounterclockwiseAndUndoes)
{
    const auto doc = corners(300, 200);
    doc->add(mark(EditTool::rectangle, {10, 10}, {20, 20}));
    // This is a copy, needed because rotate empties the document's list and undo must bring back
    // equal marks.
    const auto marks = doc->annotations();
    const int revision = doc->revision();
    const QString info = doc->info();
    doc->rotate();
    const QImage& base = doc->base();
    // The size is asserted first because the pixel reads below would lie outside an image of the
    // wrong shape. A pixel (x, y) moves to (y, 299 - x), so (299, 0) lands on (0, 0).
    ASSERT_EQ(base.size(), QSize(200, 300));
    EXPECT_EQ(base.pixel(0, 0), green) << "top-right goes to top-left";
    EXPECT_EQ(base.pixel(0, 299), red) << "top-left goes to bottom-left";
    EXPECT_EQ(base.pixel(199, 299), blue) << "bottom-left goes to bottom-right";
    EXPECT_TRUE(doc->annotations().isEmpty());
    EXPECT_EQ(doc->revision(), revision + 2) << "the undo step and once more";
    EXPECT_EQ(doc->info(), info) << "no message";
    // The selected id therefore outlives its mark: after a rotate an id can be set although the
    // list of annotations is empty.
    EXPECT_TRUE(doc->selectedID()) << "rotate leaves the selection alone";

    doc->undo();
    EXPECT_EQ(doc->base().size(), QSize(300, 200));
    EXPECT_EQ(doc->annotations(), marks);
}

TEST(Transforms, FlipMovesTheCornersAndClearsTheSelection)
{
    struct Case {
        bool horizontal;
        // Where the red top-left pixel ends up in the 30 by 20 image: x becomes 29 - x, or y
        // becomes 19 - y.
        QPoint redAt;
        QString info;
    };
    const Case cases[] = {
        {true, {29, 0}, QStringLiteral("Flipped horizontally. Undo restores editable annotations.")},
        {false, {0, 19}, QStringLiteral("Flipped vertically. Undo restores editable annotations.")},
    };
    for (const Case& c : cases) {
        const auto doc = corners(30, 20);
        doc->add(mark(EditTool::redact, {10, 10}, {12, 12}));
        // Choosing a magnifier source refers to a place in the old image, so a flip has to end it.
        doc->setChoosingMagnifierSource(true);
        doc->flip(c.horizontal);
        EXPECT_EQ(doc->base().pixel(c.redAt), red);
        // The redaction starts at (10, 10). Flipped horizontally its corner pixel is at 29 - 10 =
        // 19, flipped vertically at 19 - 10 = 9, and it must be part of the base image there.
        EXPECT_EQ(doc->base().pixel(c.horizontal ? 19 : 10, c.horizontal ? 10 : 9), black) << "the marks are burned in";
        EXPECT_FALSE(doc->selectedID());
        EXPECT_FALSE(doc->choosingMagnifierSource());
        EXPECT_EQ(doc->info(), c.info);
    }
}

TEST(Transforms, ResizeKeepsTheTruncatedHeight)
{
    struct Case {
        QSize from;
        int width;
        QSize to;
    };
    // 333 × 500 / 1000 is 166.5 and becomes 166. 1 × 10 / 1000 would truncate to 0, so the height
    // is kept at 1 or more.
    const Case cases[] = {{{1000, 333}, 500, {500, 166}}, {{1000, 1}, 10, {10, 1}}};
    for (const Case& c : cases) {
        const auto doc = document(c.from.width(), c.from.height());
        doc->resize(c.width);
        EXPECT_EQ(doc->base().size(), c.to);
    }
}

TEST(Transforms, ResizeRefusals)
{
    const auto doc = document(1000, 4000);
    // These widths lie just outside the two ends of the allowed range.
    for (int width : {0, 32001}) {
        doc->resize(width);
        EXPECT_EQ(doc->info(), QStringLiteral("Choose a width between 1 and 32,000 pixels."));
    }
    // The width itself is allowed, but the height would follow as 4000 × 32 = 128000, which makes
    // 4096 megapixels; the limit on the area has to catch it.
    doc->resize(32000);
    EXPECT_EQ(doc->info(), QStringLiteral("Choose a smaller image size (up to 120 megapixels)."));
    EXPECT_EQ(doc->base().size(), QSize(1000, 4000));
    EXPECT_TRUE(doc->undoStack().isEmpty());
}

TEST(Transforms, FlipWaitsForARunningPixelTaskButRotateEndsIt)
{
    const auto doc = document(40, 30);
    // The semaphore holds the task inside its function, so it is certain to be running during both
    // flip and rotate. The lambda refers to it, so the test must not end before the task does.
    QSemaphore go;
    auto task = doc->processPixels(QStringLiteral("Finding…"), [&go](const QImage&, const std::function<bool()>&) -> EditorDocument::PixelResult {
        go.acquire();
        return ImageRegions::Selection{QRectF(0, 0, 2, 2), 4};
    });
    doc->flip(true);
    EXPECT_TRUE(doc->undoStack().isEmpty()) << "flip refuses while a task runs";
    doc->rotate();
    // The task is let go only after the rotate, so its selection belongs to an image that has been
    // replaced and must be dropped with a message.
    go.release();
    // Waiting runs the event loop until the coroutine has finished; only then are the message and
    // the selection settled.
    QCoro::waitFor(task);
    EXPECT_EQ(doc->info(), QStringLiteral("The image changed. Please try again."));
    EXPECT_FALSE(doc->regionSelection());
}

class ColourPick : public ::testing::Test {
protected:
    void SetUp() override { Platform::setClipboard(clipboard); }
    // The fake is taken out after each test, so no later test can write to it.
    void TearDown() override { Platform::setClipboard(nullptr); }
    std::shared_ptr<test::FakeClipboard> clipboard = std::make_shared<test::FakeClipboard>();
};

TEST_F(ColourPick, PremultipliedColourOnTheClipboard)
{
    // This format stores colour without multiplying it by alpha, so the red stays 255 in the
    // image. Picking multiplies it: 255 × 128 / 255 = 128, which is 80 in hexadecimal.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(0, 3, qRgba(255, 0, 0, 128));
    image.setPixel(2, 1, qRgb(0x12, 0xAB, 0xEF));
    EditorDocument doc(image, captureItem(4, 4), std::nullopt, nullptr);

    // Coordinates are truncated towards zero, so -0.5 still means column 0; rounding down would
    // give -1 and miss the image.
    doc.pick(QPointF(-0.5, 3));
    ASSERT_TRUE(clipboard->storedText);
    EXPECT_EQ(*clipboard->storedText, QStringLiteral("#800000")) << "half-transparent red reads darker";
    // The ink is opaque although the pixel was half transparent; the alpha lives on only in the
    // darker red.
    EXPECT_EQ(doc.ink().a, 1);
    EXPECT_NEAR(doc.ink().r, 128 / 255.0, 1e-9);

    doc.pick(QPointF(2.9, 1.2));
    EXPECT_EQ(*clipboard->storedText, QStringLiteral("#12ABEF"));
    EXPECT_EQ(doc.info(), QStringLiteral("#12ABEF copied to clipboard."));

    const int writes = clipboard->writes;
    // -1.5 truncates to column -1, and column 4 is one past the last, so neither may reach the
    // clipboard or change the count.
    doc.pick(QPointF(-1.5, 3));
    doc.pick(QPointF(4, 0));
    EXPECT_EQ(clipboard->writes, writes) << "outside the image nothing happens";
}

class PicturePanels : public ::testing::Test {
protected:
    void SetUp() override { Platform::setFilePanels(panels); }
    void TearDown() override { Platform::setFilePanels(nullptr); }
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
    QTemporaryDir folder;
};

TEST_F(PicturePanels, ChosenOverlayIsAdded)
{
    const auto doc = document(400, 300);
    // No files have been chosen in the fake yet, which stands for a cancelled panel.
    doc->chooseOverlay();
    EXPECT_TRUE(doc->annotations().isEmpty()) << "cancelled";
    ASSERT_EQ(panels->openRequests.size(), 1);
    EXPECT_EQ(panels->openRequests.first().prompt, QStringLiteral("Add image"));
    EXPECT_EQ(panels->openRequests.first().message, QStringLiteral("Place an editable image on this screenshot."));

    const QString path = folder.filePath(QStringLiteral("overlay.png"));
    solidImage(50, 40, Qt::red).save(path);
    panels->chosenFiles = {path};
    doc->chooseOverlay();
    // The picture is added only when the work has finished, so the list is not read before the
    // busy flag clears.
    ASSERT_TRUE(test::eventually([&] { return !doc->processingPixels(); }));
    ASSERT_EQ(doc->annotations().size(), 1);
    EXPECT_EQ(doc->annotations().first().overlay->width, 50);
}

TEST_F(PicturePanels, CustomBackgroundLoadsOffTheMainThread)
{
    const auto doc = document(400, 300);
    const QString path = folder.filePath(QStringLiteral("background.png"));
    // The picture is wider than a background may be, so the check below can see it reduced from
    // 20000 to 8192.
    solidImage(20000, 10, Qt::green).save(path);
    panels->chosenFiles = {path};
    doc->chooseBackground();
    // The flag must be set before chooseBackground returns, because it is what turns away the
    // second call below.
    EXPECT_TRUE(doc->importingBackground());
    doc->chooseBackground();
    EXPECT_EQ(panels->openRequests.size(), 1) << "no second choice while loading";
    EXPECT_EQ(panels->openRequests.first().prompt, QStringLiteral("Use background"));
    ASSERT_TRUE(test::eventually([&] { return !doc->importingBackground(); }));
    EXPECT_EQ(doc->background(), QStringLiteral("Custom image"));
    ASSERT_TRUE(doc->customBackground());
    EXPECT_EQ(doc->customBackground()->width(), 8192);
    EXPECT_EQ(doc->info(), QStringLiteral("Custom background added. Save keeps a copy in this capture."));
    // The name and the picture belong to one undo step; undoing must not leave a picture behind
    // under the name None.
    doc->undo();
    EXPECT_EQ(doc->background(), QStringLiteral("None"));
    EXPECT_FALSE(doc->customBackground());

    const QString words = folder.filePath(QStringLiteral("words.png"));
    QFile file(words);
    file.open(QIODevice::WriteOnly);
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file and not from its extension.
    file.write("not a picture");
    file.close();
    panels->chosenFiles = {words};
    doc->chooseBackground();
    ASSERT_TRUE(test::eventually([&] { return !doc->importingBackground(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("Choose a readable PNG, JPEG, HEIC or TIFF background."));
    EXPECT_EQ(doc->background(), QStringLiteral("None"));
}

// A use of the closed editor when the picture arrives shows in the sanitizer build.
TEST_F(PicturePanels, AnEditorClosedWhileItsBackgroundLoadsDoesNotCrash)
{
    auto doc = document(400, 300);
    const QString path = folder.filePath(QStringLiteral("background.png"));
    solidImage(200, 100, Qt::green).save(path);
    panels->chosenFiles = {path};
    {
        // The inner block destroys the editor first and the held pool after it, so the load is
        // still outstanding when its document goes away.
        test::HeldThreadPool pool;
        doc->chooseBackground();
        doc.reset();
    }
    QThreadPool::globalInstance()->waitForDone();
    // A result handed back to the main thread is delivered only by the event loop; several turns
    // also run events posted by earlier ones.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
}
