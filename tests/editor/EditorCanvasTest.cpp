/*
 * Checks the editor canvas by its arithmetic and by its pixels. Some tests ask it for rectangles,
 * points, cursors or label boxes, others paint it into an image and sample single pixels. Both
 * rest on one mapping: the scaled image is centred in the view, so a view position is the image's
 * origin plus the image position times the scale. Canvas and test share the document, so a test
 * can change its tool, crop or selection and then ask or paint again.
 */
#include "CanvasFixtures.h"

#include "editor/document/AnnotationGuideDrawing.h"
#include "editor/document/AnnotationStrokes.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// A bare canvas (no scroll view) of the given size showing a white document.
std::unique_ptr<EditorCanvas> bareCanvas(std::shared_ptr<EditorDocument> doc, QSize size, double scale)
{
    // Size and scale together fix where each image pixel lands, so the expected numbers in the
    // tests change with either.
    auto canvas = std::make_unique<EditorCanvas>();
    canvas->setDoc(std::move(doc));
    canvas->setImageScale(scale);
    canvas->resize(size);
    return canvas;
}

QColor pixelAt(const QImage& image, QPointF point)
{
    return image.pixelColor(point.toPoint());
}

} // namespace

TEST(EditorCanvas, ImageRectIsCentredAndEventsMapToImagePixels)
{
    // 1000 × 500 at 0.5 is 500 × 250, which leaves margins of (800 - 500) / 2 = 150 and (600 -
    // 250) / 2 = 175. The rectangle's corner maps to 150 + 100 × 0.5 = 200 and 175 + 100 × 0.5 =
    // 225.
    auto canvas = bareCanvas(document(1000, 500), QSize(800, 600), 0.5);
    EXPECT_EQ(canvas->imageRect(), QRectF(150, 175, 500, 250));
    EXPECT_EQ(canvas->viewRect(QRectF(100, 100, 200, 50)), QRectF(200, 225, 100, 25));

    struct Case {
        QPointF view;
        bool clamped;
        QPointF image;
    };
    // Mapping back subtracts the origin and divides by the scale: (651 - 150) / 0.5 = 1002. Only a
    // clamped point is held to the image, and fractions survive: 250.25 / 0.5 = 500.5.
    const Case cases[] = {
        {{150, 175}, true, {0, 0}},
        {{651, 426}, false, {1002, 502}},
        {{651, 426}, true, {1000, 500}}, // the image edges themselves, not W − 1
        {{100, 100}, false, {-100, -150}},
        {{100, 100}, true, {0, 0}},
        {{400.25, 300}, true, {500.5, 250}},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas->point(c.view, c.clamped), c.image) << c.view.x() << "," << c.view.y();

    // Smaller than the scaled image: the rectangle starts left of and above the view.
    canvas->resize(400, 200);
    EXPECT_EQ(canvas->imageRect(), QRectF(-50, -25, 500, 250));

    EditorCanvas empty;
    EXPECT_EQ(empty.imageRect(), QRectF());
    empty.resize(100, 100);
    // With no document a clamped point is held to a 1 × 1 area, so 300 becomes 1 and -5 becomes 0.
    EXPECT_EQ(empty.point(QPointF(300, -5), true), QPointF(1, 0));
    EXPECT_EQ(empty.focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(empty.acceptDrops());
    EXPECT_TRUE(empty.hasMouseTracking());
}

TEST(EditorCanvas, GuideIndexLivesForOneDocumentState)
{
    auto doc = std::shared_ptr<EditorDocument>(document(1000, 800));
    const Annotation box = mark(EditTool::rectangle, {100, 100}, {300, 200});
    doc->setAnnotations({box});
    auto canvas = bareCanvas(doc, QSize(1200, 1000), 1);
    EXPECT_FALSE(canvas->guideStateValid());

    // This call builds the index and records the document state it belongs to; before it there is
    // nothing valid to compare.
    const AnnotationGuideIndex& index = canvas->indexForGuides(box.id);
    EXPECT_EQ(index.bounds(), QRectF(0, 0, 1000, 800));
    EXPECT_EQ(index.vertical().size(), 3); // the image only: the excluded mark adds none
    EXPECT_TRUE(canvas->guideStateValid());
    // Reused whatever is excluded later in the gesture.
    EXPECT_EQ(&canvas->indexForGuides(std::nullopt), &index);
    // The box would add its own lines to a fresh index, so a count still at 3 shows that the old
    // one came back and the new argument was ignored.
    EXPECT_EQ(canvas->indexForGuides(std::nullopt).vertical().size(), 3);

    doc->setProcessingPixels(true);
    EXPECT_FALSE(canvas->guideStateValid());
    doc->setProcessingPixels(false);
    doc->checkpoint(); // any undoable change raises the revision
    EXPECT_FALSE(canvas->guideStateValid());

    canvas->clearGesture();
    canvas->indexForGuides(std::nullopt);
    EXPECT_TRUE(canvas->guideStateValid());
    doc->setSelectedID(box.id); // another tool than select: the selection is not compared
    EXPECT_TRUE(canvas->guideStateValid());
    // This index was built under another tool and with nothing selected, so it no longer matches
    // once the select tool is current.
    doc->setTool(EditTool::select);
    EXPECT_FALSE(canvas->guideStateValid());

    // Built under the select tool, the state includes the selection, so dropping the selected id
    // is enough to end it.
    canvas->clearGuides();
    canvas->indexForGuides(std::nullopt);
    EXPECT_TRUE(canvas->guideStateValid());
    doc->setSelectedID(std::nullopt);
    EXPECT_FALSE(canvas->guideStateValid());
    EXPECT_FALSE(canvas->guideGestureCanSnap()); // no gesture in progress
}

TEST(EditorCanvas, CursorRegionsFollowToolSelectionAndCrop)
{
    auto doc = std::shared_ptr<EditorDocument>(document(400, 300));
    // Image scale 2 in a 1000 × 800 view: the image spans (100, 100) to (900, 700).
    auto canvas = bareCanvas(doc, QSize(1000, 800), 2);
    doc->setTool(EditTool::text);
    EXPECT_EQ(canvas->cursorAt({500, 400}), Qt::IBeamCursor);
    EXPECT_EQ(canvas->cursorAt({50, 50}), std::nullopt); // the margin has no region

    Annotation arrow = mark(EditTool::arrow, {50, 50}, {150, 50});
    doc->setAnnotations({arrow});
    doc->setTool(EditTool::select);
    doc->setSelectedID(arrow.id);
    const QPointF handle = canvas->viewPoint(AnnotationStrokes::bendHandle(arrow)); // (300, 200)
    // The handle's region is a square: 8.5 each way, about 12 from the centre, is inside, but 10
    // straight to the side is outside.
    EXPECT_EQ(canvas->cursorAt(handle + QPointF(8.5, -8.5)), Qt::CrossCursor);
    EXPECT_EQ(canvas->cursorAt(handle + QPointF(10, 0)), Qt::ArrowCursor);
    doc->setTool(EditTool::arrow);
    EXPECT_EQ(canvas->cursorAt(handle + QPointF(10, 0)), Qt::CrossCursor);

    doc->setTool(EditTool::crop);
    doc->setCropSelection(QRectF(100, 50, 200, 100)); // view (300, 200) to (700, 400)
    struct Case {
        QPointF at;
        Qt::CursorShape cursor;
    };
    // Corners go before edges and edges before the inside. An edge answers 7 points to either
    // side, as 207 inside and 293 outside show, while 290, 10 points out, is back to the tool's
    // cross.
    const Case cases[] = {
        {{500, 300}, Qt::OpenHandCursor}, {{300, 200}, Qt::CrossCursor},   {{500, 207}, Qt::SizeVerCursor},
        {{500, 393}, Qt::SizeVerCursor},  {{293, 300}, Qt::SizeHorCursor}, {{707, 300}, Qt::SizeHorCursor},
        {{707, 407}, Qt::CrossCursor},    {{600, 300}, Qt::OpenHandCursor}, {{290, 300}, Qt::CrossCursor},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas->cursorAt(c.at), c.cursor) << c.at.x() << "," << c.at.y();
}

TEST(EditorCanvas, CropLabelSitsAboveTheCropInsideTheView)
{
    EXPECT_EQ(EditorCanvas::cropLabel(QRectF(10, 10, 1920.9, 1080)), QStringLiteral("1920 × 1080 px"));
    const QSizeF text(80, 14);
    const QRectF bounds(0, 0, 1000, 600);
    struct Case {
        const char* name;
        QRectF crop;
        QRectF box;
    };
    // The box adds 8 points left and right and 5 above and below the text: 96 × 24. In the first
    // case it starts at 500 - 48 = 452 and 200 - 8 - 24 = 168. Left and top keep 8 points from the
    // view's edge, the right keeps none: 1000 - 96 = 904.
    const Case cases[] = {
        {"centred 8 points above", {300, 200, 400, 100}, {452, 168, 96, 24}},
        {"touching the top: pushed down over the crop", {300, 10, 400, 100}, {452, 8, 96, 24}},
        {"at the far left", {-200, 200, 220, 100}, {8, 168, 96, 24}},
        {"at the far right: right edge on the view's edge", {900, 200, 200, 100}, {904, 168, 96, 24}},
    };
    for (const Case& c : cases) EXPECT_EQ(EditorCanvas::cropLabelBox(c.crop, text, bounds), c.box) << c.name;
    // A view too narrow for both limits: the right one wins.
    EXPECT_EQ(EditorCanvas::cropLabelBox(QRectF(0, 200, 50, 50), text, QRectF(0, 0, 60, 600)).left(), -36);
}

TEST(EditorCanvas, CropOverlayDimsOnlyTheImageOutsideTheCrop)
{
    auto doc = std::shared_ptr<EditorDocument>(document(400, 300));
    doc->setBackground(QStringLiteral("Mint")); // the crop tool shows the plain picture all the same
    doc->setTool(EditTool::crop);
    // In the view the crop covers (200, 200) to (400, 300), so (300, 250) lies in it and (150,
    // 350) only in the image.
    doc->setCropSelection(QRectF(100, 100, 200, 100));
    auto canvas = bareCanvas(doc, QSize(600, 500), 1); // image at (100, 100) to (500, 400)
    const QImage painted = paintedCanvas(*canvas);

    EXPECT_EQ(pixelAt(painted, {300, 250}), QColor(Qt::white)) << "inside the crop";
    const QColor dimmed = pixelAt(painted, {150, 350});
    EXPECT_NEAR(dimmed.red(), qRound(255 * 0.52), 2) << "image outside the crop";
    EXPECT_EQ(pixelAt(painted, {40, 40}), QColor(128, 128, 128)) << "outside the image: no frame, no dimming";
    EXPECT_EQ(pixelAt(painted, {200, 200}), QColor(Qt::white)) << "the frame's white line";

    // The label box: black at 0.78 over the dimmed image, its left end beside the text, 8 points above the crop.
    QFont font(QStringList{QStringLiteral("DejaVu Sans")});
    // The font must match the one the canvas draws the label with, or the box worked out here
    // would differ from the painted one in width.
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font, canvas.get());
    const QSizeF text(metrics.horizontalAdvance(QStringLiteral("200 × 100 px")), metrics.height());
    const QRectF box = EditorCanvas::cropLabelBox(QRectF(200, 200, 200, 100), text, QRectF(0, 0, 600, 500));
    EXPECT_DOUBLE_EQ(box.bottom(), 192);
    // Four points in, the sample falls in the 8-point margin before the text, so it shows the box
    // over the dimmed image: about 133 × 0.22 = 29.
    EXPECT_NEAR(pixelAt(painted, {box.left() + 4, box.center().y()}).red(), qRound(255 * 0.52 * 0.22), 3);
    EXPECT_EQ(pixelAt(painted, {box.left() - 3, box.center().y()}), dimmed);

    // A crop over the whole image dims nothing but keeps its handles and label.
    doc->setCropSelection(QRectF(0, 0, 400, 300));
    const QImage whole = paintedCanvas(*canvas);
    EXPECT_EQ(pixelAt(whole, {150, 350}), QColor(Qt::white));
    EXPECT_EQ(pixelAt(whole, {100, 100}), QColor(Qt::white)) << "corner handle";
}

TEST(EditorCanvas, FramedOrPlainBaseByBackgroundAndTool)
{
    auto doc = std::shared_ptr<EditorDocument>(document(400, 300));
    auto canvas = bareCanvas(doc, QSize(800, 700), 1); // image at (200, 200) to (600, 500)

    // "None": the plain picture with a soft shadow, strongest just below the bottom edge.
    const QImage plain = paintedCanvas(*canvas);
    EXPECT_EQ(pixelAt(plain, {400, 350}), QColor(Qt::white));
    // This sample and the one at 197 lie 3 points below and 3 above the image, so a shadow without
    // an offset would darken both alike.
    const QColor below = pixelAt(plain, {400, 503});
    EXPECT_LT(below.red(), 128);
    EXPECT_GT(below.red(), 100);
    EXPECT_LT(pixelAt(plain, {400, 503}).red(), pixelAt(plain, {400, 197}).red()) << "offset downwards";
    EXPECT_EQ(pixelAt(plain, {400, 560}), QColor(128, 128, 128));

    // A framing background: the frame fills the padding around the image, no canvas shadow.
    doc->setBackground(QStringLiteral("Mint"));
    doc->setPadding(40);
    // The frame reaches 40 points past the image, from 500 to 540, so 520 lies in it and 560 is
    // back on the plain grey.
    const QImage framed = paintedCanvas(*canvas);
    const QColor frame = pixelAt(framed, {400, 520});
    EXPECT_NE(frame, QColor(128, 128, 128));
    EXPECT_GT(frame.green(), frame.red()) << "mint frame below the image";
    EXPECT_EQ(pixelAt(framed, {400, 350}), QColor(Qt::white));
    EXPECT_EQ(pixelAt(framed, {400, 560}), QColor(128, 128, 128));
}

TEST(EditorCanvas, SelectionChromeByKindOfMark)
{
    // A grey picture, so the white handles stand out.
    auto doc = std::make_shared<EditorDocument>(solidImage(400, 300, QColor(200, 200, 200)), captureItem(400, 300), std::nullopt, nullptr);
    auto canvas = bareCanvas(doc, QSize(600, 500), 1); // image origin (100, 100)
    const Annotation rectangle = mark(EditTool::rectangle, {50, 50}, {150, 120}, 2);
    Annotation pen = mark(EditTool::pen, {200, 200}, {260, 240}, 2);
    pen.points = {{200, 200}, {230, 220}, {260, 240}};
    const Annotation arrow = mark(EditTool::arrow, {50, 250}, {250, 250}, 2);
    doc->setAnnotations({rectangle, pen, arrow});
    doc->setTool(EditTool::select);
    // The marks are painted here too, so this picture without a selection is the baseline, and
    // only differences from it count as chrome.
    const QImage unselected = paintedCanvas(*canvas);
    const auto chromeAt = [&](const QImage& painted, QPointF at) { return pixelAt(painted, at) != pixelAt(unselected, at); };
    const QRgb white = QColor(Qt::white).rgb();

    doc->setSelectedID(rectangle.id);
    QImage painted = paintedCanvas(*canvas);
    const QRectF box = canvas->viewRect(*rectangle.selectionBounds());
    EXPECT_TRUE(chromeAt(painted, {box.center().x(), box.top() + 0.5})) << "outline";
    // Each sample is 3 points up and left of its corner, off the corner itself but still within
    // the handle.
    for (const QPointF& corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        EXPECT_EQ(pixelAt(painted, corner + QPointF(-3, -3)).rgb(), white) << "square handle";

    doc->setSelectedID(pen.id);
    painted = paintedCanvas(*canvas);
    const QRectF penBox = canvas->viewRect(*pen.selectionBounds());
    EXPECT_TRUE(chromeAt(painted, {penBox.left() + 0.5, penBox.center().y() + 8})) << "outline";
    EXPECT_NE(pixelAt(painted, penBox.topLeft() + QPointF(-3, -3)).rgb(), white) << "a pen stroke is not resizable";

    doc->setSelectedID(arrow.id);
    painted = paintedCanvas(*canvas);
    // The arrow is straight, so its bend handle is the midpoint (150, 250), which lands at (250,
    // 350) in the view.
    const QPointF bend = canvas->viewPoint(AnnotationStrokes::bendHandle(arrow));
    for (const QPointF& handle : {canvas->viewPoint(arrow.start), canvas->viewPoint(arrow.end), bend})
        EXPECT_EQ(pixelAt(painted, handle).rgb(), white) << "endpoint circles and bend diamond";
    EXPECT_TRUE(chromeAt(painted, bend + QPointF(0, -4.5))) << "the diamond's rim";
    const QRectF arrowBox = canvas->viewRect(*arrow.selectionBounds());
    EXPECT_FALSE(chromeAt(painted, {arrowBox.left() + 30, arrowBox.top() + 0.5})) << "no outline on an arrow";
    EXPECT_FALSE(chromeAt(painted, {arrowBox.center().x(), arrowBox.bottom() - 0.5}));
}

TEST(EditorCanvas, RegionSelectionIsOutlinedInMint)
{
    auto doc = std::shared_ptr<EditorDocument>(document(400, 300));
    auto canvas = bareCanvas(doc, QSize(600, 500), 1);
    // The region lands at (120, 120) to (220, 170). The samples lie on its top edge, inside it,
    // where nothing is filled in, and 2 points above it.
    doc->setRegionSelection(ImageRegions::Selection{QRectF(20, 20, 100, 50), 5000});
    const QImage painted = paintedCanvas(*canvas);
    EXPECT_EQ(pixelAt(painted, {170, 120}).rgb(), Theme::mint().rgb());
    EXPECT_EQ(pixelAt(painted, {170, 140}).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(pixelAt(painted, {150, 118}).rgb(), QColor(Qt::white).rgb());
}

TEST(AnnotationGuideDrawing, PinkLineOvershootsItsSpanAndStaysOnTheImage)
{
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF imageRect(50, 50, 200, 200);
    // At scale 2: x = 50 + 2 × 40 = 130, from y = 50 + 2 × 10 − 7 = 63 to 50 + 2 × 30 + 7 = 117.
    AnnotationGuideDrawing::draw(painter, {AnnotationGuideIndex::Guide{AnnotationGuideIndex::Axis::x, 40, 10, 30}}, imageRect, 2);
    // A horizontal guide along the whole image is clipped 1 point outside it.
    AnnotationGuideDrawing::draw(painter, {AnnotationGuideIndex::Guide{AnnotationGuideIndex::Axis::y, 100, 0, 100}}, imageRect, 2);
    painter.end();
    // Matches a line at full strength only; the paler tick fails the green limit and gets looser
    // checks of its own.
    const auto pink = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 200 && c.green() < 120;
    };
    EXPECT_TRUE(pink(130, 90));
    EXPECT_TRUE(pink(130, 64));
    const QColor tick = image.pixelColor(128, 117); // half a pixel of a one-point line: a lighter pink
    EXPECT_GT(tick.red(), 200);
    EXPECT_LT(tick.green(), 200) << "the tick across the end";
    EXPECT_EQ(image.pixelColor(130, 125), QColor(Qt::white)) << "beyond the overshoot";
    // The second guide lies at y = 50 + 2 × 100 = 250. Its overshoot would begin at x = 50 - 7 =
    // 43, but the clip starts at 49, so 45 stays white.
    EXPECT_TRUE(pink(150, 250));
    EXPECT_EQ(image.pixelColor(45, 250), QColor(Qt::white)) << "clipped to the image";
    EXPECT_EQ(image.pixelColor(130, 200), QColor(Qt::white));
}
