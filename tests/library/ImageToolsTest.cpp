/*
 * Covers making, resizing, encoding, copying, combining and reading pictures with ImageTools. The
 * pure operations are checked by size, probe pixels and the exact sentence of their VeskError.
 * Copying and recognising are asynchronous and go through services set globally on Platform, so
 * these tests install a fake first, wait with awaitTask, and take the fake out again at the end.
 * The fakes record what arrived, and on which thread and scheduling policy it was read.
 */
#include "library/ImageTools.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "support/AwaitTask.h"
#include "support/FakeClipboard.h"
#include "support/FakeRecognizer.h"
#include "support/SolidImage.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>

using namespace vesk;

namespace {

using test::solid;

// Turns the outcome into text, so that one comparison covers both a wrong sentence and a call that
// did not fail. Exceptions of other types pass through and fail the test.
template<typename Call>
QString sentenceOf(Call call)
{
    try {
        call();
    } catch (const VeskError& error) {
        return error.sentence();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(ImageToolsContext, RefusesSizesOutsideTheLimits)
{
    struct Case {
        qint64 width, height;
        bool made;
    };
    // 32,000 × 3,750 is exactly 120 megapixels and is allowed; one more row is not. A single side
    // may not pass 32,000 even when the area is tiny. In the last case 2^40 · 2^40 does not fit 64
    // bits, so the sides have to be checked before they are multiplied.
    for (const Case& c : {Case{32000, 3750, true}, Case{1, 1, true}, Case{32000, 3751, false}, Case{0, 10, false},
                          Case{10, 0, false}, Case{32001, 1, false}, Case{1, 32001, false}, Case{-5, 10, false},
                          Case{qint64(1) << 40, qint64(1) << 40, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const auto bitmap = ImageTools::context(c.width, c.height);
        ASSERT_EQ(bitmap.has_value(), c.made);
        if (!bitmap) continue;
        EXPECT_EQ(bitmap->size(), QSize(int(c.width), int(c.height)));
        EXPECT_EQ(bitmap->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(bitmap->colorSpace(), QColorSpace(QColorSpace::SRgb));
        // The first and last pixels are read because a new QImage has undefined contents; the
        // bitmap must have been cleared to transparent.
        EXPECT_EQ(bitmap->pixel(0, 0), 0u);
        EXPECT_EQ(bitmap->pixel(bitmap->width() - 1, bitmap->height() - 1), 0u);
    }
}

TEST(ImageToolsResize, DistortsToTheExactSizeAndRefusesHugeOnes)
{
    QImage halves = solid(100, 50, Qt::red);
    QPainter(&halves).fillRect(50, 0, 50, 50, Qt::blue);
    // 2:1 becomes 1:1, so the proportions are given up on purpose. The probes at x = 1 and 8 stay
    // clear of the seam at 5, where the colours may blend.
    const QImage resized = ImageTools::resize(halves, 10, 10);
    EXPECT_EQ(resized.size(), QSize(10, 10));
    EXPECT_EQ(resized.pixelColor(1, 9), QColor(Qt::red));
    EXPECT_EQ(resized.pixelColor(8, 0), QColor(Qt::blue));

    EXPECT_EQ(sentenceOf([&] { ImageTools::resize(halves, 40000, 10); }),
              QStringLiteral("Choose a smaller image size (up to 120 megapixels)."));
    EXPECT_EQ(sentenceOf([&] { ImageTools::resize(QImage(), 10, 10); }), QStringLiteral("Could not resize image."));
}

TEST(ImageToolsPng, RoundTripsPixelsOfEveryFormatAndDropsAnUnusedAlphaChannel)
{
    // Every alpha and a few colours, premultiplied as drawn pictures are.
    QImage translucent(256, 3, QImage::Format_ARGB32_Premultiplied);
    // Row 0 goes through each alpha value with one colour, row 1 mixes colours with falling alpha,
    // and row 2 switches between opaque and nearly clear, where premultiplied colours lose the
    // most precision.
    for (int x = 0; x < 256; ++x) {
        translucent.setPixelColor(x, 0, QColor(255, 0, 0, x));
        translucent.setPixelColor(x, 1, QColor(x, 255 - x, 77, 255 - x));
        translucent.setPixelColor(x, 2, QColor(10, 200, 30, x % 3 == 0 ? 255 : 1));
    }
    QImage grey(5, 4, QImage::Format_Grayscale8);
    // Filled row by row through scanLine because QImage pads rows to four bytes: five grey pixels
    // take eight bytes.
    for (int y = 0; y < 4; ++y) std::fill_n(grey.scanLine(y), 5, uchar(y * 60));
    QImage indexed(3, 2, QImage::Format_Indexed8);
    // Entry 0 is opaque and entry 1 has alpha 100. Row y is filled with index y, so both are in
    // use.
    indexed.setColorTable({qRgba(0, 0, 255, 255), qRgba(255, 255, 0, 100)});
    for (int y = 0; y < 2; ++y) std::fill_n(indexed.scanLine(y), 3, uchar(y));

    const struct {
        const char* what;
        QImage source;
        bool alpha;
    } cases[] = {
        {"premultiplied, translucent", translucent, true},
        {"straight, translucent", translucent.convertToFormat(QImage::Format_ARGB32), true},
        {"premultiplied, opaque", solid(4, 3, QColor(10, 200, 30)), false},
        {"RGB32", solid(4, 3, QColor(10, 200, 30)).convertToFormat(QImage::Format_RGB32), false},
        {"grey", grey, false},
        {"palette with a translucent colour", indexed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = ImageTools::png(c.source);
        ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage read = QImage::fromData(bytes, "png");
        // The alpha channel depends on the pixels and not on the format: the opaque premultiplied
        // picture is written without one.
        EXPECT_EQ(read.hasAlphaChannel(), c.alpha);
        // Both sides are converted to one format, since the decoder may choose another than the
        // source had. The source goes through the same rounding, so equality can be exact.
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), c.source.convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_EQ(sentenceOf([] { ImageTools::png(QImage()); }), QStringLiteral("Could not encode image."));
}

TEST(ImageToolsPng, KeepsColourSpaceResolutionAndText)
{
    QImage picture = solid(6, 6, QColor(40, 90, 200));
    picture.setColorSpace(QColorSpace::DisplayP3);
    // The two resolutions differ, about 150 and 75 dots per inch, so that swapping the axes would
    // be noticed.
    picture.setDotsPerMeterX(5906);
    picture.setDotsPerMeterY(2953);
    picture.setText(QStringLiteral("Title"), QStringLiteral("Quarterly report"));
    // The dash and the Japanese characters are outside Latin-1, the limit of PNG's plain text
    // chunk, so this needs the international one.
    picture.setText(QStringLiteral("Comment"), QStringLiteral("caf\u00e9 \u2014 \u65e5\u672c ") + QString(60, QLatin1Char('x')));

    const QImage read = QImage::fromData(ImageTools::png(picture), "png");
    EXPECT_EQ(read.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(read.dotsPerMeterX(), 5906);
    EXPECT_EQ(read.dotsPerMeterY(), 2953);
    EXPECT_EQ(read.text(QStringLiteral("Title")), picture.text(QStringLiteral("Title")));
    EXPECT_EQ(read.text(QStringLiteral("Comment")), picture.text(QStringLiteral("Comment")));
}

TEST(ImageToolsCopy, ReplacesTheClipboardWithThePictureAsPngUnlessALaterChangeWins)
{
    auto clipboard = std::make_shared<test::FakeClipboard>();
    clipboard->storedText = QStringLiteral("earlier");
    Platform::setClipboard(clipboard);
    const QImage image = solid(2880, 1800, Qt::green);
    // The task starts at the call; awaitTask only waits for it to finish.
    QCoro::Task<ImageTools::Copied> copying = ImageTools::copy(image);
    EXPECT_EQ(test::awaitTask(std::move(copying)), ImageTools::Copied::yes);
    EXPECT_FALSE(clipboard->storedText);
    ASSERT_TRUE(clipboard->storedPicture());
    EXPECT_EQ(clipboard->storedPicture()->size(), QSize(2880, 1800));
    EXPECT_EQ(clipboard->storedPicture()->pixelColor(100, 100), QColor(Qt::green));

    // Text copied while the picture is still being made stays.
    copying = ImageTools::copy(image);
    // Must come before the wait: the change has to reach the clipboard between the start of the
    // copy and its end. The copy then reports superseded and stores no picture.
    clipboard->setText(QStringLiteral("later"));
    EXPECT_EQ(test::awaitTask(std::move(copying)), ImageTools::Copied::superseded);
    EXPECT_EQ(clipboard->storedText, QStringLiteral("later"));
    EXPECT_FALSE(clipboard->storedPng);
    // The clipboard is global and would otherwise stay in place for the tests that follow.
    Platform::setClipboard(nullptr);
}

TEST(ImageToolsCombine, StacksWithClampedOverlapOnWhite)
{
    // Heights 100, 80, 120 and widths 50, 70, 60 with overlap 10: 70 × 280, drawn from the top at 0, 90, 160.
    const QList<QImage> images{solid(50, 100, Qt::red), solid(70, 80, Qt::green), solid(60, 120, Qt::blue)};
    const QImage vertical = ImageTools::combine(images, true, 10);
    // 100 + 80 + 120 − 2 · 10 = 280, and the widest image sets the width.
    EXPECT_EQ(vertical.size(), QSize(70, 280));
    EXPECT_EQ(vertical.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(vertical.pixelColor(0, 89), QColor(Qt::red));
    // Rows 90 to 99 belong to both red and green, and green shows: a later image is drawn over the
    // one before.
    EXPECT_EQ(vertical.pixelColor(0, 90), QColor(Qt::green));
    EXPECT_EQ(vertical.pixelColor(0, 160), QColor(Qt::blue));
    EXPECT_EQ(vertical.pixelColor(0, 279), QColor(Qt::blue));
    EXPECT_EQ(vertical.pixelColor(55, 10), QColor(Qt::white)); // right of the narrower first image
    EXPECT_EQ(vertical.pixelColor(65, 200), QColor(Qt::white));

    // Horizontal: first at the left, all aligned to the top edge.
    const QImage horizontal = ImageTools::combine(images, false, 0);
    // 50 + 70 + 60 = 180 wide, with the images starting at x = 0, 50 and 120, and as high as the
    // tallest.
    EXPECT_EQ(horizontal.size(), QSize(180, 120));
    EXPECT_EQ(horizontal.pixelColor(49, 0), QColor(Qt::red));
    EXPECT_EQ(horizontal.pixelColor(50, 0), QColor(Qt::green));
    EXPECT_EQ(horizontal.pixelColor(120, 119), QColor(Qt::blue));
    // The first image is only 100 high, so below it the white ground shows.
    EXPECT_EQ(horizontal.pixelColor(10, 110), QColor(Qt::white));

    struct Case {
        qint64 overlap;
        int height;
    };
    // The overlap is limited to 79, one less than the smallest height of 80, so that each image
    // still adds at least one row: 300 − 158 = 142. A negative overlap counts as 0 and opens no
    // gap.
    for (const Case& c : {Case{500, 300 - 2 * 79}, Case{-20, 300}, Case{79, 300 - 2 * 79}}) {
        SCOPED_TRACE(c.overlap);
        EXPECT_EQ(ImageTools::combine(images, true, c.overlap).height(), c.height);
    }
}

TEST(ImageToolsCombine, OneImageIsFlattenedAndBadListsAreRefused)
{
    QImage clear = solid(3, 2, Qt::transparent);
    clear.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    // A single image has no neighbour, so the overlap of 40 has no effect although the picture is
    // only 2 high.
    const QImage flattened = ImageTools::combine({clear}, true, 40);
    EXPECT_EQ(flattened.size(), QSize(3, 2));
    EXPECT_EQ(flattened.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(flattened.pixelColor(2, 1), QColor(Qt::white));

    // Only the empty list is refused this way; one image is accepted, as above.
    EXPECT_EQ(sentenceOf([] { ImageTools::combine({}, true, 0); }), QStringLiteral("Select two or more images."));
    // Each image is within the limit alone, but side by side they would be 64,000 wide.
    const QImage wide = solid(32000, 1, Qt::black);
    EXPECT_EQ(sentenceOf([&] { ImageTools::combine({wide, wide}, false, 0); }),
              QStringLiteral("The combined image is too large. Use fewer images."));
}

namespace {

// Installs a fake recogniser for one test and removes it afterwards. GoogleTest builds a new
// fixture for each test, so content, failure and recorded values do not carry over. Within a test,
// set content or failure before calling run().
class ImageToolsRecognize : public testing::Test {
protected:
    void SetUp() override { Platform::setRecognizer(recognizer); }
    void TearDown() override { Platform::setRecognizer(nullptr); }

    // Uses the default urgency, that of text the user waits for, and blocks until the text is
    // there or the error is thrown.
    QString run()
    {
        return test::awaitTask(ImageTools::recognize(solid(8, 8, Qt::white)));
    }

    std::shared_ptr<test::FakeRecognizer> recognizer = std::make_shared<test::FakeRecognizer>();
};

} // namespace

TEST_F(ImageToolsRecognize, ListsLinesThenUnseenPayloadsOnce)
{
    struct Case {
        QStringList lines, payloads;
        QString text;
    };
    const QString nl = QStringLiteral("\n");
    // Lines come first, then payloads not yet listed. For the line "a" and the payloads B, B, a,
    // C, the second B and the "a" are dropped, which leaves a, B, C. The comparison respects case,
    // so "Case" and "case" both stay.
    for (const Case& c : {
             Case{{}, {}, QString()},
             Case{{"Invoice 42", "Total"}, {}, "Invoice 42\nTotal"},
             Case{{"Scan me", "https://vesk.app"}, {"https://vesk.app"}, "Scan me\nhttps://vesk.app"},
             Case{{"Scan me"}, {"https://vesk.app"}, "Scan me\nhttps://vesk.app"},
             Case{{"a"}, {"B", "B", "a", "C"}, "a\nB\nC"},
             Case{{}, {"only code"}, "only code"},
             Case{{"Case"}, {"case"}, "Case\ncase"},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        recognizer->content = {c.lines, c.payloads};
        EXPECT_EQ(run(), c.text);
    }
    // Recognition has to run on a worker, as on this thread it would hold up the event loop.
    EXPECT_NE(recognizer->lastThread.load(), QThread::currentThread());
    EXPECT_EQ(recognizer->lastPolicy.load(), SCHED_OTHER) << "the user waits for this text";
}

TEST_F(ImageToolsRecognize, TextNobodyWaitsForIsTheSameAndReadWhenTheMachineIsIdle)
{
    recognizer->content = {{QStringLiteral("Invoice 42")}, {QStringLiteral("https://vesk.app")}};
    EXPECT_EQ(test::awaitTask(ImageTools::recognize(solid(8, 8, Qt::white), ImageTools::RecognitionUrgency::whenIdle)),
              QStringLiteral("Invoice 42\nhttps://vesk.app"));
    // Under SCHED_IDLE Linux runs a thread only when hardly anything else wants the processor.
    EXPECT_EQ(recognizer->lastPolicy.load(), SCHED_IDLE);
    // The threads of text the user waits for are not the idle ones.
    EXPECT_EQ(run(), QStringLiteral("Invoice 42\nhttps://vesk.app"));
    EXPECT_EQ(recognizer->lastPolicy.load(), SCHED_OTHER);
}

TEST_F(ImageToolsRecognize, PassesOnTheRecognizersError)
{
    recognizer->failure = QStringLiteral("The recogniser broke.");
    try {
        run();
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "The recogniser broke.");
    }
}
