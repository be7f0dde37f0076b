/*
 * Checks how a compared overlay becomes a before and after pair of frames and then a looping GIF.
 * A capture, its marks and the id of the chosen overlay go into a ComparisonSnapshot, render()
 * turns that into ComparisonFrames, and ComparisonGIF::encode() scales and times the pair. Options
 * and frame limits are tested on their own first, then the snapshots, then the encoded bytes,
 * which are read back through QImageReader. Refusals are compared by their sentence, while
 * cancellation is expected as a thrown CancellationError.
 */
#include "EditorFixtures.h"

#include "editor/tools/ComparisonGIF.h"
#include "editor/tools/ComparisonSnapshot.h"
#include "library/CancellationError.h"
#include "support/ErrorSentence.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;
using namespace vesk::testing;
using vesk::test::errorSentence;

namespace {

// Several causes share this sentence: an unknown id, a mark of another tool, a mark without a
// picture, an empty box and a box outside the capture.
const QString notVisible = QStringLiteral("Select an image overlay that is visible on your screenshot.");
// The cancellation callback passed to render() and encode(); false means carry on.
const auto keepGoing = [] { return false; };

// The declared width and height match the encoded picture here. The budget test changes the size
// or the bytes afterwards, so that the two no longer agree.
OverlayAsset asset(const QImage& picture)
{
    return OverlayAsset{QUuid::createUuid(), pngBytes(picture), picture.width(), picture.height()};
}

// Start and end are kept in the order given, so a caller can pass a box drawn backwards or an
// empty one. Without an opacity the field stays unset, which is not the same as passing 1.0.
Annotation overlayMark(const OverlayAsset& picture, QPointF start, QPointF end, std::optional<double> opacity = std::nullopt)
{
    Annotation a = mark(EditTool::image, start, end);
    a.overlay = picture;
    a.opacity = opacity;
    return a;
}

// A white capture with one red overlay over its top-left quarter, compared, on the given backdrop.
ComparisonSnapshot comparing(int width, int height, const QString& background = QStringLiteral("None"), double padding = 64)
{
    // Dividing by 2.0 keeps the half pixel of an odd size: a width of 301 ends the overlay at
    // 150.5, not at 150.
    const Annotation overlay = overlayMark(asset(solidImage(8, 8, Qt::red)), QPointF(0, 0), QPointF(width / 2.0, height / 2.0));
    return ComparisonSnapshot{QUuid::createUuid(), solidImage(width, height), {overlay}, overlay.id,
                              CapturePresentation{background, padding, 18, false, std::nullopt}};
}

// Forces alpha to 255, so a comparison with qRgb() looks at the colour alone. Checks that also
// care about opacity call pixel() directly.
QRgb pixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xff000000u;
}

} // namespace

TEST(ComparisonOptions, DelayAndOutputSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Finite delays are rounded to hundredths of a second and kept within 0.25 to 3: 0.333 gives
    // 0.33, 0.1 rises to 0.25 and 5 drops to 3. Values that are not finite give 1, so infinity
    // does not count as a very long delay.
    const std::pair<double, double> delays[] = {{1, 1}, {0.1, 0.25}, {-3, 0.25}, {0.25, 0.25}, {0.333, 0.33}, {2.996, 3.0},
                                                {5, 3.0}, {nan, 1.0}, {inf, 1.0}, {-inf, 1.0}};
    for (const auto& [seconds, delay] : delays) {
        ComparisonOptions options;
        options.secondsPerFrame = seconds;
        EXPECT_DOUBLE_EQ(options.frameDelay(), delay) << seconds;
    }

    struct Case {
        QSize frame;
        ComparisonSize size;
        QSize expected;
    };
    // The longer side comes down to the limit and the other follows in proportion, rounded: 1920 ×
    // 1001 halves to 960 × 500.5, which becomes 501. For 3000 × 2 the height would be 0.64 and
    // ends as 1, so it does not vanish. A frame that already fits, such as 400 × 300, is not
    // enlarged.
    const Case sizes[] = {
        {{2560, 1440}, ComparisonSize::small, {960, 540}},   {{2560, 1440}, ComparisonSize::medium, {1600, 900}},
        {{2560, 1440}, ComparisonSize::large, {2560, 1440}}, {{3000, 2}, ComparisonSize::small, {960, 1}},
        {{400, 300}, ComparisonSize::small, {400, 300}},     {{1920, 1001}, ComparisonSize::small, {960, 501}},
        {{1001, 1920}, ComparisonSize::small, {501, 960}},
    };
    for (const Case& c : sizes) {
        ComparisonOptions options;
        options.size = c.size;
        EXPECT_EQ(options.dimensions(c.frame), c.expected) << c.frame.width() << "x" << c.frame.height();
    }
}

TEST(ComparisonSize, TextsAndLabels)
{
    EXPECT_EQ(label(ComparisonSize::small), QStringLiteral("Small · up to 960 px"));
    EXPECT_EQ(label(ComparisonSize::medium), QStringLiteral("Medium · up to 1600 px"));
    EXPECT_EQ(label(ComparisonSize::large), QStringLiteral("Large · up to 2560 px"));
    // The text form must survive a round trip for each size. It is matched by case, so "Small" is
    // refused although the label begins with it.
    for (const ComparisonSize size : allComparisonSizes) EXPECT_EQ(comparisonSizeFromText(toText(size)), size);
    EXPECT_EQ(comparisonSizeFromText(QStringLiteral("Small")), std::nullopt);
    EXPECT_EQ(comparisonSizeFromText(QStringLiteral("huge")), std::nullopt);
}

TEST(ComparisonFrames, RefusesMismatchedOrOversizedFrames)
{
    const QString refused = QStringLiteral("Comparison frames must have matching sizes up to 2,560 pixels.");
    // An empty sentence means that nothing was thrown, so a side of exactly 2560 is accepted. The
    // last case uses two equal frames of height 2561, which leaves the limit as the sole reason to
    // refuse.
    EXPECT_EQ(errorSentence([] { ComparisonFrames(solidImage(2560, 10), solidImage(2560, 10)); }), QString());
    EXPECT_EQ(errorSentence([] { ComparisonFrames(solidImage(20, 10), solidImage(10, 20)); }), refused);
    EXPECT_EQ(errorSentence([] { ComparisonFrames(solidImage(10, 2561), solidImage(10, 2561)); }), refused);
}

TEST(ComparisonSnapshot, TakenOnlyWithASelectedOverlay)
{
    const auto doc = document(300, 200);
    const Annotation overlay = overlayMark(asset(solidImage(4, 4, Qt::red)), QPointF(10, 10), QPointF(50, 50));
    const Annotation arrow = mark(EditTool::arrow, QPointF(0, 0), QPointF(100, 100));
    doc->setAnnotations({arrow, overlay});
    doc->setBackground(QStringLiteral("Mint"));
    doc->setPadding(40);
    const QString refused = QStringLiteral("Add and select an image overlay to compare it with your screenshot.");

    // Two things must hold: the select tool is active and the selected mark is an image overlay.
    // The three refusals are no selection made, an arrow selected, and the overlay selected under
    // the arrow tool.
    doc->setTool(EditTool::select);
    EXPECT_EQ(errorSentence([&] { doc->comparisonSnapshot(); }), refused);
    doc->setSelectedID(arrow.id);
    EXPECT_EQ(errorSentence([&] { doc->comparisonSnapshot(); }), refused);
    doc->setSelectedID(overlay.id);
    doc->setTool(EditTool::arrow);
    EXPECT_EQ(errorSentence([&] { doc->comparisonSnapshot(); }), refused);

    doc->setTool(EditTool::select);
    // Selecting again after the tool change keeps the accepted case independent of what a change
    // of tool does to the selection.
    doc->setSelectedID(overlay.id);
    const ComparisonSnapshot first = doc->comparisonSnapshot();
    EXPECT_EQ(first.overlayID, overlay.id);
    EXPECT_EQ(first.annotations, (QList<Annotation>{arrow, overlay}));
    EXPECT_EQ(first.base.size(), QSize(300, 200));
    EXPECT_EQ(first.presentation.background, QStringLiteral("Mint"));
    EXPECT_EQ(first.presentation.padding, 40);
    // The id is new for each snapshot, even when the document has not changed in between, so it
    // does not tell whether two snapshots hold the same content.
    EXPECT_NE(doc->comparisonSnapshot().id, first.id);
}

TEST(ComparisonSnapshot, FrameSizesFollowTheBackdrop)
{
    struct Case {
        QSize capture;
        QString background;
        double padding;
        QSize frame;
    };
    // Padding counts on both sides and only with a backdrop: 1200 + 2 × 64 = 1328, while "None"
    // ignores 300. A padding of 800 is held to 500, giving 1200 + 2 × 500 = 2200, and -10 counts
    // as 0.
    const Case cases[] = {
        {{5120, 2880}, QStringLiteral("None"), 64, {2560, 1440}},
        {{1200, 800}, QStringLiteral("Mint"), 64, {1328, 928}},
        // Scale 2560 / 3128: the capture becomes 2455 × 1636, then 52 pixels of margin on each side.
        {{3000, 2000}, QStringLiteral("Mint"), 64, {2559, 1740}},
        {{1200, 800}, QStringLiteral("Mint"), 800, {2200, 1800}},
        {{1200, 800}, QStringLiteral("Mint"), -10, {1200, 800}},
        {{1200, 800}, QStringLiteral("None"), 300, {1200, 800}},
    };
    for (const Case& c : cases) {
        const ComparisonFrames frames = comparing(c.capture.width(), c.capture.height(), c.background, c.padding).render(keepGoing);
        EXPECT_EQ(frames.before().size(), c.frame) << c.capture.width() << " " << c.background.toStdString() << " " << c.padding;
        EXPECT_EQ(frames.after().size(), c.frame);
    }
}

TEST(ComparisonSnapshot, BeforeLacksOnlyTheComparedOverlayAndAfterShowsItOpaque)
{
    // The box runs backwards, from (60, 60) to (10, 10), and the mark is mostly see-through. Its
    // centre (35, 35) must still be pure red in the after frame; at 0.3 over white, green and blue
    // would stay near 178.
    const Annotation compared = overlayMark(asset(solidImage(8, 8, Qt::red)), QPointF(60, 60), QPointF(10, 10), 0.3);
    const Annotation other = overlayMark(asset(solidImage(8, 8, Qt::blue)), QPointF(100, 10), QPointF(150, 60), 1.0);
    const Annotation cover = mark(EditTool::redact, QPointF(160, 70), QPointF(190, 95));
    const ComparisonSnapshot snapshot{QUuid::createUuid(), solidImage(200, 100), {compared, other, cover}, compared.id,
                                      CapturePresentation{QStringLiteral("None"), 0, 0, false, std::nullopt}};
    const ComparisonFrames frames = snapshot.render(keepGoing);
    EXPECT_EQ(pixelAt(frames.before(), 35, 35), qRgb(255, 255, 255));
    EXPECT_EQ(pixelAt(frames.after(), 35, 35), qRgb(255, 0, 0));
    // The second overlay and the black cover belong to the screenshot as the user marked it, so
    // both frames must carry them.
    for (const QImage* frame : {&frames.before(), &frames.after()}) {
        EXPECT_EQ(pixelAt(*frame, 125, 35), qRgb(0, 0, 255));
        EXPECT_EQ(pixelAt(*frame, 175, 80), qRgb(0, 0, 0));
        // Reads the raw pixel, so this also requires the untouched background to be opaque.
        EXPECT_EQ(frame->pixel(5, 95), qRgb(255, 255, 255));
    }
}

TEST(ComparisonSnapshot, RenderFailures)
{
    const QImage red = solidImage(8, 8, Qt::red);
    // The overlay id already points at the mark passed in, so a case differs from a renderable
    // snapshot just by what its arguments change.
    const auto with = [&](const Annotation& overlay, QString background = QStringLiteral("None"), double padding = 0, double radius = 0) {
        return ComparisonSnapshot{QUuid::createUuid(), solidImage(200, 100), {overlay}, overlay.id,
                                  CapturePresentation{background, padding, radius, false, std::nullopt}};
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    OverlayAsset broken = asset(red);
    // A PNG opens with an 8-byte signature and a 25-byte header chunk, so 30 bytes end inside that
    // chunk and hold no pixels.
    broken.png = broken.png.left(30);
    Annotation plainImage = mark(EditTool::image, QPointF(10, 10), QPointF(50, 50));
    Annotation notAnImage = overlayMark(asset(red), QPointF(10, 10), QPointF(50, 50));
    notAnImage.tool = EditTool::rectangle;
    ComparisonSnapshot missing = with(overlayMark(asset(red), QPointF(10, 10), QPointF(50, 50)));
    missing.overlayID = QUuid::createUuid();

    // The box from x = -40 to 0 touches the left edge but covers nothing, so it is not visible;
    // the one ending at (1, 1) covers a single pixel and renders. A NaN in the box is reported as
    // an invisible overlay, a NaN in padding or radius as an invalid background.
    const std::pair<ComparisonSnapshot, QString> cases[] = {
        {missing, notVisible},
        {with(plainImage), notVisible},
        {with(notAnImage), notVisible},
        {with(overlayMark(asset(red), QPointF(10, 10), QPointF(10, 50))), notVisible},
        {with(overlayMark(asset(red), QPointF(210, 10), QPointF(250, 50))), notVisible},
        {with(overlayMark(asset(red), QPointF(-40, 10), QPointF(0, 50))), notVisible},
        {with(overlayMark(asset(red), QPointF(10, nan), QPointF(50, 50))), notVisible},
        {with(overlayMark(asset(red), QPointF(-40, -40), QPointF(1, 1))), QString()},
        {with(overlayMark(asset(red), QPointF(10, 10), QPointF(50, 50)), QStringLiteral("Mint"), nan), QStringLiteral("Choose a valid background before exporting.")},
        {with(overlayMark(asset(red), QPointF(10, 10), QPointF(50, 50)), QStringLiteral("Mint"), 10, nan), QStringLiteral("Choose a valid background before exporting.")},
        {with(overlayMark(asset(red), QPointF(10, 10), QPointF(50, 50)), QStringLiteral("Custom image"), 10),
         QStringLiteral("Could not render this background. Choose another background and try again.")},
        {with(overlayMark(broken, QPointF(10, 10), QPointF(50, 50))), QStringLiteral("An embedded image could not be read. Add it again before exporting.")},
    };
    for (const auto& [snapshot, sentence] : cases) EXPECT_EQ(errorSentence([&] { snapshot.render(keepGoing); }), sentence) << sentence.toStdString();
}

TEST(ComparisonSnapshot, EmbeddedPicturesAreBudgetedOncePerAsset)
{
    const QString tooMany = QStringLiteral("There are too many embedded images to export. Remove an overlay and try again.");
    const Annotation compared = overlayMark(asset(solidImage(8, 8, Qt::red)), QPointF(10, 10), QPointF(50, 50));
    // Puts the compared overlay in front, so its 64 pixels and its PNG bytes count towards the
    // budget in each case.
    const auto render = [&](QList<Annotation> marks) {
        marks.prepend(compared);
        const ComparisonSnapshot snapshot{QUuid::createUuid(), solidImage(200, 100), marks, compared.id,
                                          CapturePresentation{QStringLiteral("None"), 0, 0, false, std::nullopt}};
        return errorSentence([&] { snapshot.render(keepGoing); });
    };

    // Three marks of one 16-megapixel picture count it once; counted for each they would pass the budget.
    const OverlayAsset big = asset(solidImage(4000, 4000, Qt::green));
    // Counted once, the picture and the compared overlay make 16,000,064 pixels; counted per mark
    // they would make 48,000,064.
    EXPECT_EQ(render({overlayMark(big, QPointF(60, 10), QPointF(70, 20)), overlayMark(big, QPointF(80, 10), QPointF(90, 20)),
                      overlayMark(big, QPointF(100, 10), QPointF(110, 20))}),
              QString());

    // Budgets are checked on the declared sizes before anything is decoded.
    OverlayAsset manyPixels = asset(solidImage(8, 8, Qt::red));
    // Just the declaration grows, to 32,000,000 pixels, while the PNG still holds 8 × 8.
    manyPixels.width = 8000;
    manyPixels.height = 4000;
    EXPECT_EQ(render({overlayMark(manyPixels, QPointF(60, 10), QPointF(70, 20))}), tooMany);
    OverlayAsset manyBytes = asset(solidImage(8, 8, Qt::red));
    // Both small pictures are the same 8 × 8 red image, so taking one PNG size off and adding 1
    // brings the total to one byte over 67,108,864. The filler is no PNG, so getting the budget
    // sentence and not the unreadable image one proves the order of the checks.
    manyBytes.png = QByteArray(67'108'864 - manyBytes.png.size() + 1, 'x');
    EXPECT_EQ(render({overlayMark(manyBytes, QPointF(60, 10), QPointF(70, 20))}), tooMany);
}

TEST(ComparisonSnapshot, CancellationEndsTheWorkSilently)
{
    const ComparisonSnapshot snapshot = comparing(300, 200);
    // Cancelled at the first check, at a later one, and only once the frames are drawn.
    for (const int passing : {0, 1, 3}) {
        int asked = 0;
        // Answers false for the first `passing` calls and true from then on. With 3, the fourth
        // call cancels, so render() must ask at least four times or nothing is thrown.
        const auto cancelled = [&asked, passing] { return asked++ >= passing; };
        EXPECT_THROW(snapshot.render(cancelled), CancellationError) << passing;
    }
    // The frames are rendered to the end first, so the exceptions below can come from encode()
    // alone.
    const ComparisonFrames frames = snapshot.render(keepGoing);
    for (const int passing : {0, 1, 3}) {
        int asked = 0;
        const auto cancelled = [&asked, passing] { return asked++ >= passing; };
        EXPECT_THROW(ComparisonGIF::encode(frames, ComparisonOptions{}, cancelled), CancellationError) << passing;
    }
}

TEST(ComparisonGIF, TwoLoopingFramesAtTheChosenSizeAndDelay)
{
    // The capture is halved to exactly the large limit, so one pair of frames covers two
    // reductions and one size that stays as it is.
    const ComparisonFrames frames = comparing(5120, 2880).render(keepGoing);
    ASSERT_EQ(frames.before().size(), QSize(2560, 1440));
    const std::pair<ComparisonSize, QSize> sizes[] = {{ComparisonSize::small, {960, 540}}, {ComparisonSize::medium, {1600, 900}},
                                                      {ComparisonSize::large, {2560, 1440}}};
    for (const auto& [size, expected] : sizes) {
        const ComparisonOptions options{size, 0.333};
        QByteArray bytes = ComparisonGIF::encode(frames, options, keepGoing);
        EXPECT_TRUE(bytes.startsWith("GIF89a"));
        // The length of 19 is given because the block holds zero bytes; built from the bare
        // literal, the array would stop at the first of them.
        EXPECT_TRUE(bytes.contains(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19))); // loops forever
        // The delay is stored in hundredths of a second, low byte first, so 33 and 0 stand for
        // 0.33 s. The block comes once per frame, hence the count of two.
        const QByteArray control = QByteArray("\x21\xF9\x04\x04", 4) + char(33) + char(0); // 0.33 s
        EXPECT_EQ(bytes.count(control), 2);

        // The buffer points at `bytes` without copying, so the array must outlive the reader.
        // Successive read() calls then give the successive frames.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "gif");
        EXPECT_EQ(reader.imageCount(), 2);
        const QImage before = reader.read();
        const QImage after = reader.read();
        ASSERT_EQ(before.size(), expected);
        ASSERT_EQ(after.size(), expected);
        // A quarter of the way in on both axes is the middle of the overlay, for instance (240,
        // 135) within 480 × 270, well away from edges blurred by scaling. The limits below are
        // loose because a GIF stores palette colours.
        const int x = expected.width() / 4;
        const int y = expected.height() / 4;
        EXPECT_EQ(qRed(before.pixel(x, y)), 255);
        EXPECT_GT(qGreen(before.pixel(x, y)), 240);
        EXPECT_GT(qRed(after.pixel(x, y)), 240);
        EXPECT_LT(qGreen(after.pixel(x, y)), 15);
    }
}

TEST(ComparisonGIF, TransparentBackdropBecomesWhite)
{
    // The frame is 480 × 380, below the limit of all three sizes, so encoding does not scale it.
    // Both sampled points therefore lie in the 40-pixel margin and show the backdrop, not the
    // capture.
    const ComparisonFrames frames = comparing(400, 300, QStringLiteral("Transparent"), 40).render(keepGoing);
    EXPECT_EQ(frames.before().pixel(5, 5), qRgb(255, 255, 255));
    QByteArray bytes = ComparisonGIF::encode(frames, ComparisonOptions{}, keepGoing);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    const QImage first = reader.read();
    ASSERT_FALSE(first.isNull());
    // White alone would not be enough: alpha is checked as well, since a transparent palette entry
    // could also carry white.
    const QRgb corner = first.pixel(2, 2);
    EXPECT_GT(qRed(corner), 245);
    EXPECT_GT(qGreen(corner), 245);
    EXPECT_GT(qBlue(corner), 245);
    EXPECT_EQ(qAlpha(corner), 255);
}
