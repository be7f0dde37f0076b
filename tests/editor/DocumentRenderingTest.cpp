/*
 * Checks the pictures a document produces: renderAnnotations draws the marks over the base image
 * at a scale, and render adds the background frame. Three inputs decide a picture besides the
 * document: a mark still being drawn, the scale, and the id of a text mark to leave out. Small
 * bases are rendered at once, while for a base of 4000 × 4000 a scaled copy is made on a worker;
 * until scaledBaseReady arrives the caller gets nothing or the picture before. Those tests
 * therefore ask once to start the work, wait for the signal, then ask again.
 */
#include "RenderFixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::testing;

TEST(DocumentRendering, ScaleIsKeptWithinTheLimitsAndSizesRoundUp)
{
    const auto doc = document(1000, 800);
    // 0.001 is raised to 0.02, giving 1000 × 0.02 = 20, and 2 is lowered to 1. At 0.3333 the sides
    // come to 333.3 and 266.6 and are rounded up, so a tiny image never shrinks to nothing.
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 0.001, std::nullopt)->size(), QSize(20, 16));
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 2, std::nullopt)->size(), QSize(1000, 800));
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 0.3333, std::nullopt)->size(), QSize(334, 267));
    const auto dot = document(1, 1);
    EXPECT_EQ(dot->renderAnnotations(std::nullopt, 0.02, std::nullopt)->size(), QSize(1, 1));
}

TEST(DocumentRendering, TheCacheServesOneScaleUntilTheMarksChange)
{
    const auto doc = document(200, 100);
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    // cacheKey is equal for images that share their data, so it tells a cached picture from one
    // drawn again with the same pixels.
    const QImage first = *doc->renderAnnotations(std::nullopt, 1, std::nullopt);
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 1, std::nullopt)->cacheKey(), first.cacheKey());
    doc->renderAnnotations(std::nullopt, 0.5, std::nullopt);
    EXPECT_NE(doc->renderAnnotations(std::nullopt, 1, std::nullopt)->cacheKey(), first.cacheKey()) << "one scale at a time";
    const QImage before = *doc->renderAnnotations(std::nullopt, 1, std::nullopt);
    doc->add(mark(EditTool::line, {0, 90}, {199, 90}));
    const QImage after = *doc->renderAnnotations(std::nullopt, 1, std::nullopt);
    EXPECT_NE(after.cacheKey(), before.cacheKey());
    EXPECT_EQ(at(after, 100, 90), QColor(Qt::red));
}

TEST(DocumentRendering, AMarkBeingDrawnNeverCoversARedaction)
{
    const auto doc = document(100, 100);
    doc->add(mark(EditTool::redact, {20, 20}, {60, 60}));
    Annotation dragged = mark(EditTool::rectangle, {10, 10}, {80, 80});
    // Filled, this rectangle would hide the redaction if it were drawn last. (40, 40) lies in both
    // and must stay black; (15, 15) lies in the new mark alone.
    dragged.filled = true;
    for (const double scale : {1.0, 0.5}) {
        const QImage image = *doc->renderAnnotations(dragged, scale, std::nullopt);
        EXPECT_EQ(at(image, int(40 * scale), int(40 * scale)), QColor(Qt::black)) << scale;
        EXPECT_EQ(at(image, int(15 * scale), int(15 * scale)), QColor(Qt::red)) << scale;
    }
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 1, std::nullopt)->pixelColor(15, 15), QColor(Qt::white)) << "the cache has no extra";
}

TEST(DocumentRendering, ACoverBeingDrawnShowsInsideCallouts)
{
    const auto doc = document(200, 120);
    Annotation lens = mark(EditTool::magnify, {100, 20}, {180, 100}, 2);
    lens.magnifierSource = QPointF(30, 60);
    doc->add(lens);
    // The lens shows the area around (30, 60) about its own centre (140, 60), so the cover over
    // that source must turn up there, though it lies outside the lens.
    const QImage image = *doc->renderAnnotations(mark(EditTool::redact, {25, 55}, {35, 65}), 1, std::nullopt);
    EXPECT_EQ(at(image, 140, 60), QColor(Qt::black));
}

TEST(DocumentRendering, OmittingTextLeavesOutOnlyThatTextMark)
{
    const auto doc = document(200, 100);
    Annotation words = mark(EditTool::text, {10, 10}, {190, 90});
    words.text = QStringLiteral("WWWW");
    words.textStyle = AnnotationTextStyle{};
    words.textStyle->appearance = TextAppearance::dark;
    const Annotation line = mark(EditTool::line, {0, 95}, {199, 95});
    doc->add(words);
    doc->add(line);
    const QImage without = *doc->renderAnnotations(std::nullopt, 1, words.id);
    EXPECT_EQ(at(without, 100, 50), QColor(Qt::white));
    EXPECT_EQ(at(without, 100, 95), QColor(Qt::red));
    EXPECT_EQ(*doc->renderAnnotations(std::nullopt, 1, line.id), *doc->renderAnnotations(std::nullopt, 1, std::nullopt))
        << "an id that names no text mark leaves everything in";
}

TEST(DocumentRendering, CalloutZoomIsClampedAndOnlyRealChangesAreUndoable)
{
    const auto doc = document(200, 100);
    doc->add(mark(EditTool::magnify, {10, 10}, {60, 60}));
    ASSERT_EQ(doc->tool(), EditTool::select);
    const qsizetype steps = doc->undoStack().size();
    doc->setMagnifierZoom(2, true);
    EXPECT_EQ(doc->undoStack().size(), steps) << "absent counts as 2";
    // 9 is held to the upper limit of 8, and further down 1 to the lower limit of 1.5. True asks
    // for an undo step; false changes the callout without one.
    doc->setMagnifierZoom(9, true);
    EXPECT_EQ(doc->annotations().front().magnification, 8);
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
    doc->setMagnifierZoom(1, false);
    EXPECT_EQ(doc->annotations().front().magnification, 1.5);
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
    EXPECT_EQ(doc->magnifierZoom(), 2) << "the setting for new callouts stays";
}

TEST(DocumentRendering, RenderFramesThePictureOnTheBackground)
{
    const auto doc = document(100, 60);
    doc->add(mark(EditTool::line, {0, 30}, {99, 30}));
    EXPECT_EQ(doc->render(std::nullopt, 1, std::nullopt)->size(), QSize(100, 60)) << "\"None\" is the picture itself";
    doc->setBackground(QStringLiteral("Mint"));
    doc->setPadding(20);
    const QImage framed = *doc->render(std::nullopt, 1, std::nullopt);
    EXPECT_GT(framed.width(), 100);
    EXPECT_GT(framed.height(), 60);
    // The corner now lies in the padding, so it shows the background, not the white picture.
    EXPECT_NE(at(framed, 1, 1), QColor(Qt::white));
    EXPECT_LT(doc->render(std::nullopt, 0.5, std::nullopt)->width(), framed.width());
}

TEST(DocumentRendering, ALargePictureIsScaledForTheCanvasOnAWorkerWhileThePictureBeforeStaysOn)
{
    // 16 megapixels: the main thread does not wait while it is smoothed down.
    const auto doc = document(4000, 4000);
    doc->add(mark(EditTool::line, {0, 2000}, {3999, 2000}, 40));
    // The spy has to exist before the first request, or the signal could be missed.
    QSignalSpy ready(doc.get(), &EditorDocument::scaledBaseReady);
    // Before the first scale is made there is no picture; a mark made meanwhile shows in the one that comes.
    EXPECT_FALSE(doc->renderAnnotations(std::nullopt, 0.1, std::nullopt));
    EXPECT_FALSE(doc->render(std::nullopt, 0.1, std::nullopt));
    doc->add(mark(EditTool::line, {2000, 0}, {2000, 3999}, 40));
    ASSERT_TRUE(ready.wait(60000));
    const QImage tenth = *doc->renderAnnotations(std::nullopt, 0.1, std::nullopt);
    EXPECT_EQ(tenth.size(), QSize(400, 400));
    // (100, 200) lies on the first line alone and (200, 100) on the second alone, which proves
    // that the mark added during the scaling is in the picture.
    EXPECT_EQ(at(tenth, 100, 200), QColor(Qt::red));
    EXPECT_EQ(at(tenth, 200, 100), QColor(Qt::red));

    // Another zoom: the picture at the scale before, framed at its own scale, until the new one is made.
    doc->setBackground(QStringLiteral("Mint"));
    doc->setPadding(100);
    // The frame goes by the scale of the picture shown, not the one asked for: a padding of 100 ×
    // 0.1 = 10 on each side makes 420. Once the new scale is there it is 800 + 2 × 20 = 840.
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 0.2, std::nullopt)->size(), QSize(400, 400));
    EXPECT_EQ(doc->render(std::nullopt, 0.2, std::nullopt)->size(), QSize(420, 420));
    ASSERT_TRUE(ready.wait(60000));
    const QImage fifth = *doc->renderAnnotations(std::nullopt, 0.2, std::nullopt);
    EXPECT_EQ(fifth.size(), QSize(800, 800));
    EXPECT_EQ(at(fifth, 400, 400), QColor(Qt::red));
    EXPECT_EQ(doc->render(std::nullopt, 0.2, std::nullopt)->size(), QSize(840, 840));
    // At full size the base itself serves at once.
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 1, std::nullopt)->size(), QSize(4000, 4000));
}

TEST(DocumentRendering, TheFirstPictureOfALargeBaseIsSmoothed)
{
    // Columns of black and white: sampled, a pixel is one of them; smoothed, it is between them.
    QImage stripes(4000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(stripes.scanLine(y));
        for (int x = 0; x < stripes.width(); ++x) row[x] = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    EditorDocument doc(stripes, captureItem(4000, 4000), std::nullopt, nullptr);
    QSignalSpy ready(&doc, &EditorDocument::scaledBaseReady);
    ASSERT_FALSE(doc.renderAnnotations(std::nullopt, 0.1, std::nullopt));
    ASSERT_TRUE(ready.wait(60000));
    // Each pixel at 0.1 covers ten columns, five black and five white, so an average lies near
    // 127, while a sample would be 0 or 255.
    const int smoothed = at(*doc.renderAnnotations(std::nullopt, 0.1, std::nullopt), 200, 200).red();
    EXPECT_GT(smoothed, 40);
    EXPECT_LT(smoothed, 215);
}

TEST(DocumentRendering, QuickZoomStepsShowOnlyTheLastStepsScale)
{
    const auto doc = document(4000, 4000);
    doc->add(mark(EditTool::line, {0, 2000}, {3999, 2000}, 40));
    QSignalSpy ready(doc.get(), &EditorDocument::scaledBaseReady);
    doc->renderAnnotations(std::nullopt, 0.1, std::nullopt);
    ASSERT_TRUE(ready.wait(60000));
    ASSERT_EQ(doc->renderAnnotations(std::nullopt, 0.1, std::nullopt)->size(), QSize(400, 400));
    ready.clear();

    // Ten steps of 1.25, each asked for before the one before is made: the picture before stays on.
    double scale = 0.1;
    for (int step = 1; step <= 10; ++step) {
        // Ten steps end at 0.1 × 1.25^10 = 0.931, still below 1, where the base would serve
        // without scaling. The side is then 3725.3, rounded up to 3726.
        scale *= 1.25;
        EXPECT_EQ(doc->renderAnnotations(std::nullopt, scale, std::nullopt)->size(), QSize(400, 400)) << step;
    }
    ASSERT_TRUE(ready.wait(60000));
    const QImage last = *doc->renderAnnotations(std::nullopt, scale, std::nullopt);
    const int side = int(std::ceil(scale * 4000));
    EXPECT_EQ(last.size(), QSize(side, side));
    EXPECT_EQ(at(last, side / 2, side / 2), QColor(Qt::red));
    // Made in pieces that can be stopped: every row of it is painted.
    qsizetype unpainted = 0;
    // Pixels that are not fully opaque count as unpainted, since the base and the line are opaque.
    for (int y = 0; y < last.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(last.constScanLine(y));
        unpainted += std::count_if(row, row + last.width(), [](QRgb pixel) { return qAlpha(pixel) != 255; });
    }
    EXPECT_EQ(unpainted, 0);

    // Out and back before the scale is made: the scaling stopped on the way does not stand for it.
    ready.clear();
    doc->renderAnnotations(std::nullopt, 0.3, std::nullopt);
    // Asking for 0.2 gives up the work on 0.3, so the third request has to start it anew, and the
    // last finished picture stays until then.
    doc->renderAnnotations(std::nullopt, 0.2, std::nullopt);
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 0.3, std::nullopt)->size(), last.size());
    ASSERT_TRUE(ready.wait(60000));
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 0.3, std::nullopt)->size(), QSize(1200, 1200));
}

TEST(DocumentRendering, ImageMarksDrawTheirDecodedPicture)
{
    const auto doc = document(100, 100);
    Annotation image = mark(EditTool::image, {20, 20}, {60, 60});
    image.overlay = OverlayAsset{QUuid::createUuid(), pngBytes(solidImage(8, 8, Qt::blue)), 8, 8};
    doc->add(image);
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 1, std::nullopt)->pixelColor(40, 40), QColor(Qt::blue));
    // The stated width no longer matches the 8 pixels in the bytes, yet the picture still draws
    // because it was decoded under this id before.
    image.overlay->width = 9;
    doc->add(image);
    EXPECT_EQ(doc->renderAnnotations(std::nullopt, 1, std::nullopt)->pixelColor(40, 40), QColor(Qt::blue))
        << "the same overlay id is served from the cache";
}
