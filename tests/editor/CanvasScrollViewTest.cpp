#include "CanvasFixtures.h"

#include "support/Eventually.h"
#include "support/OffscreenScreens.h"

#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::testing;

namespace {

// One display at a pixel ratio of 2, for the child run of the worked values.
const QString retinaScreensJson = QStringLiteral(R"({"screens": [
    {"name": "HiDPI", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 2}]})");

std::shared_ptr<EditorDocument> whiteDocument(int width, int height)
{
    return std::shared_ptr<EditorDocument>(document(width, height));
}

void ctrlWheel(CanvasScrollView& view, int delta)
{
    const QPointF at(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    // Sent by hand an event does not travel up from the canvas as a real one does.
    QApplication::sendEvent(view.viewport(), &wheel);
}

// The image pixel at the centre of the visible area.
QPointF centrePixel(const CanvasRig& rig)
{
    const CanvasScrollView& view = *rig.view;
    const QPointF centre(view.horizontalScrollBar()->value() + view.viewport()->width() / 2.0,
                         view.verticalScrollBar()->value() + view.viewport()->height() / 2.0);
    return rig.canvas().point(centre, false);
}

class CanvasScrollViewRetina : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::underScreens()) GTEST_SKIP();
    }
};

} // namespace

TEST(CanvasScrollView, FitsThePictureWithItsFrameAndMargin)
{
    CanvasRig rig(whiteDocument(2000, 1000));
    QSignalSpy reports(&rig.zoom, &EditorZoomState::actualScaleChanged);
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 0.5);
    EXPECT_EQ(rig.canvas().size(), QSize(1088, 688));
    EXPECT_EQ(rig.canvas().imageRect(), QRectF(44, 94, 1000, 500));
    // Displayed 0.5 at a pixel ratio of 1: reported in a later turn, never inside the pass.
    EXPECT_DOUBLE_EQ(rig.view->displayedZoom(), 0.5);
    EXPECT_EQ(rig.zoom.actualScale(), 0.5);

    // A framing background adds its padding on every side; the crop tool shows the bare picture.
    rig.doc->setPadding(64);
    rig.doc->setBackground(QStringLiteral("Mint"));
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), std::min(1000.0 / 2128, 600.0 / 1128));
    rig.doc->setTool(EditTool::crop);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 0.5);

    // A small picture is enlarged to fill the area: the fit is not held to the zoom range.
    CanvasRig small(whiteDocument(100, 50));
    EXPECT_DOUBLE_EQ(small.canvas().imageScale(), 10);
    EXPECT_DOUBLE_EQ(small.view->displayedZoom(), 10);
    QApplication::processEvents();
    EXPECT_EQ(small.zoom.actualScale(), 10);
    // A pinch from there asks for at most 8.
    small.view->magnify(0.1);
    EXPECT_EQ(small.zoom.zoom(), 8.0);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(small.canvas().imageScale(), 8);
}

TEST(CanvasScrollView, FitKeepsEveryPicturesProportions)
{
    // The visible area leaves 1000 × 600 points for the picture; the one that runs out first decides.
    const struct {
        QSize pixels;
        QSizeF shown;
    } cases[] = {
        {{800, 600}, {800, 600}},   {{8000, 6000}, {800, 600}}, {{600, 800}, {450, 600}},
        {{4000, 500}, {1000, 125}}, {{1, 1}, {600, 600}},       {{300, 6000}, {30, 600}},
    };
    for (const auto& c : cases) {
        const QColor blue(20, 60, 230);
        auto doc = std::make_shared<EditorDocument>(solidImage(c.pixels.width(), c.pixels.height(), blue),
                                                    captureItem(c.pixels.width(), c.pixels.height()), std::nullopt, nullptr);
        QSignalSpy scaled(doc.get(), &EditorDocument::scaledBaseReady);
        CanvasRig rig(doc);
        const QRectF rect = rig.canvas().imageRect();
        EXPECT_NEAR(rect.width(), c.shown.width(), 1e-9) << c.pixels.width() << "×" << c.pixels.height();
        EXPECT_NEAR(rect.height(), c.shown.height(), 1e-9) << c.pixels.width() << "×" << c.pixels.height();
        EXPECT_EQ(rect.center(), QPointF(544, 344));

        // What is painted is the picture in that rectangle, not only the arithmetic. A large picture is
        // scaled on a worker first.
        if (!doc->renderAnnotations(std::nullopt, rig.canvas().imageScale(), std::nullopt)) {
            ASSERT_TRUE(scaled.wait(60000));
        }
        const QImage painted = paintedCanvas(rig.canvas());
        QRect picture;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                if (painted.pixelColor(x, y) == blue) picture |= QRect(x, y, 1, 1);
            }
        }
        // Edges on a fraction of a pixel are blended with the backdrop.
        const QRectF whole(picture);
        for (const auto& [edge, expected] : {std::pair{whole.left(), rect.left()}, {whole.top(), rect.top()},
                                             {whole.right(), rect.right()}, {whole.bottom(), rect.bottom()}}) {
            EXPECT_NEAR(edge, expected, 1) << c.pixels.width() << "×" << c.pixels.height();
        }
    }
}

// A large picture is made for the canvas on a worker: until it comes the canvas shows none, and a mark
// drawn meanwhile shows on it once it does.
TEST(CanvasScrollView, ALargePictureShowsOnceMadeWithTheMarksDrawnMeanwhile)
{
    const QColor blue(20, 60, 230);
    auto doc = std::make_shared<EditorDocument>(solidImage(4000, 4000, blue), captureItem(4000, 4000), std::nullopt, nullptr);
    doc->setSnapToGuides(false);
    doc->selectTool(EditTool::rectangle);
    doc->setShapeFilled(true);
    QSignalSpy scaled(doc.get(), &EditorDocument::scaledBaseReady);
    CanvasRig rig(doc);
    EditorCanvas& canvas = rig.canvas();
    const auto shown = [&](QPointF image) { return paintedCanvas(canvas).pixelColor(canvas.viewPoint(image).toPoint()); };
    // The result comes through the event loop; a worker quicker than the rig's one turn leaves nothing to
    // see before it.
    if (scaled.isEmpty()) EXPECT_NE(shown({2000, 2000}), blue);

    QTest::mousePress(&canvas, Qt::LeftButton, {}, canvas.viewPoint({1000, 1000}).toPoint());
    QTest::mouseMove(&canvas, canvas.viewPoint({2000, 2000}).toPoint());
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, canvas.viewPoint({2000, 2000}).toPoint());
    ASSERT_EQ(doc->annotations().size(), 1);

    ASSERT_TRUE(!scaled.isEmpty() || scaled.wait(60000));
    // What the window shows, repainted by itself.
    const auto onScreen = [&](QPointF image) {
        const QPoint at = canvas.mapTo(rig.view.get(), canvas.viewPoint(image).toPoint());
        return rig.view->screen()->grabWindow(rig.view->winId()).toImage().pixelColor(at).rgb();
    };
    EXPECT_TRUE(test::eventually([&] { return onScreen({3000, 3000}) == blue.rgb(); }));
    EXPECT_EQ(onScreen({1500, 1500}), doc->annotations().front().ink.color().rgb());
}

TEST(CanvasScrollView, RequestedZoomIsClampedAndKeepsTheCentrePoint)
{
    CanvasRig rig(whiteDocument(2000, 1000));
    const struct {
        double requested;
        double scale;
    } cases[] = {{20, 8}, {0.01, 0.05}, {std::nan(""), 0.5}, {HUGE_VAL, 0.5}, {1, 1}};
    for (const auto& c : cases) {
        rig.zoom.setZoom(c.requested);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), c.scale) << c.requested;
    }
    EXPECT_EQ(rig.canvas().size(), QSize(2088, 1088));

    // From 100 % to 200 %: the pixel under the centre stays there.
    rig.view->horizontalScrollBar()->setValue(300);
    rig.view->verticalScrollBar()->setValue(100);
    const QPointF before = centrePixel(rig);
    rig.zoom.setZoom(2);
    QApplication::processEvents();
    EXPECT_EQ(rig.canvas().size(), QSize(4088, 2088));
    EXPECT_NEAR(centrePixel(rig).x(), before.x(), 0.5);
    EXPECT_NEAR(centrePixel(rig).y(), before.y(), 0.5);

    // Zooming out at the far right: the scroll position stops at the canvas's end.
    rig.zoom.setZoom(4);
    QApplication::processEvents();
    rig.view->horizontalScrollBar()->setValue(rig.view->horizontalScrollBar()->maximum());
    rig.zoom.setZoom(2);
    QApplication::processEvents();
    EXPECT_EQ(rig.view->horizontalScrollBar()->value(), rig.canvas().width() - rig.view->viewport()->width());

    // A resize at the same zoom does not re-centre; going back to fit scrolls to the top left.
    rig.view->horizontalScrollBar()->setValue(500);
    rig.view->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(rig.view->horizontalScrollBar()->value(), 500);
    rig.zoom.setZoom(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(rig.view->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(rig.view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(rig.canvas().size(), rig.view->viewport()->size());
}

TEST(CanvasScrollView, PinchAndCtrlWheelRequestAZoomFromTheDisplayedOne)
{
    CanvasRig rig(whiteDocument(2000, 1000));
    ASSERT_DOUBLE_EQ(rig.view->displayedZoom(), 0.5);
    rig.view->magnify(0.1);
    EXPECT_DOUBLE_EQ(*rig.zoom.zoom(), 0.55);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 0.55);

    // Later resizes no longer refit.
    rig.view->resize(1400, 900);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 0.55);

    ctrlWheel(*rig.view, 120);
    EXPECT_DOUBLE_EQ(*rig.zoom.zoom(), 0.55 * 1.1);
    QApplication::processEvents();
    ctrlWheel(*rig.view, -240);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(*rig.zoom.zoom(), 0.55 * 1.1 * 0.8);
    ctrlWheel(*rig.view, -120 * 20);
    EXPECT_DOUBLE_EQ(*rig.zoom.zoom(), CanvasScrollView::minimumZoom);

    // Notches read in one turn, as a busy editor reads what queued up: each steps from the one before.
    rig.zoom.setZoom(1);
    QApplication::processEvents();
    ctrlWheel(*rig.view, 120);
    ctrlWheel(*rig.view, 120);
    EXPECT_DOUBLE_EQ(*rig.zoom.zoom(), 1.1 * 1.1);

    // Without Ctrl the wheel scrolls.
    rig.zoom.setZoom(2);
    QApplication::processEvents();
    const int before = rig.view->verticalScrollBar()->value();
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rig.view->viewport(), &wheel);
    EXPECT_GT(rig.view->verticalScrollBar()->value(), before);
    EXPECT_EQ(rig.zoom.zoom(), 2.0);
}

TEST(CanvasScrollView, BridgeRepaintsOncePerTurnAndDropsUnchangedScales)
{
    CanvasRig rig(whiteDocument(2000, 1000));
    QSignalSpy reports(&rig.zoom, &EditorZoomState::actualScaleChanged);
    // Many document changes in one turn: one layout pass.
    rig.doc->setPadding(10);
    rig.doc->setPadding(20);
    rig.doc->setBackground(QStringLiteral("Mint"));
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 0.5) << "nothing before the next turn";
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), std::min(1000.0 / 2040, 600.0 / 1040));
    QApplication::processEvents();
    EXPECT_EQ(reports.count(), 1);

    // The same zoom again writes nothing back.
    reports.clear();
    rig.zoom.setZoom(std::nullopt);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(rig.canvas().doc(), rig.doc);
}

TEST(CanvasScrollView, WorkedValuesAtAPixelRatioOfTwo)
{
    if (test::underScreens()) GTEST_SKIP();
    const auto run = test::runWithScreens(retinaScreensJson, QStringLiteral("CanvasScrollViewRetina.*"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << run.output.toStdString();
}

TEST_F(CanvasScrollViewRetina, FitAtOneHundredPercentIsNotReported)
{
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), 2);
    CanvasRig rig(whiteDocument(2000, 1000));
    QSignalSpy reports(&rig.zoom, &EditorZoomState::actualScaleChanged);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 0.5);
    EXPECT_EQ(rig.canvas().size(), QSize(1088, 688));
    EXPECT_DOUBLE_EQ(rig.view->displayedZoom(), 1.0);
    EXPECT_EQ(reports.count(), 0);

    // Requested zooms are display pixels: 20 shows at 8 (4 points per pixel), 0.01 at 0.05.
    rig.zoom.setZoom(20);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 4);
    QApplication::processEvents();
    EXPECT_EQ(rig.zoom.actualScale(), 8);
    rig.zoom.setZoom(0.01);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 0.025);

    CanvasRig small(whiteDocument(100, 50));
    EXPECT_DOUBLE_EQ(small.canvas().imageScale(), 10);
    EXPECT_DOUBLE_EQ(small.view->displayedZoom(), 20);
    small.view->magnify(0.1);
    EXPECT_EQ(small.zoom.zoom(), 8.0);
}

TEST_F(CanvasScrollViewRetina, PictureRendersAtTheDisplayedResolution)
{
    // At 100 % on this display the picture is drawn from full-size pixels: a one-pixel line stays sharp.
    QImage image = solidImage(400, 300);
    for (int y = 0; y < 300; ++y) image.setPixelColor(201, y, Qt::black);
    auto doc = std::make_shared<EditorDocument>(image, captureItem(400, 300), std::nullopt, nullptr);
    CanvasRig rig(doc, QSize(800, 600));
    rig.zoom.setZoom(1);
    QApplication::processEvents();
    ASSERT_DOUBLE_EQ(rig.canvas().imageScale(), 0.5);
    const QImage painted = paintedCanvas(rig.canvas(), 2);
    const QPointF line = rig.canvas().viewPoint(QPointF(201.5, 150)) * 2;
    const QRectF rect = rig.canvas().imageRect();
    ASSERT_EQ(rect.left() * 2, std::round(rect.left() * 2)) << "the picture sits on whole device pixels here";
    const QPoint device(int(line.x()), int(line.y()));
    EXPECT_LT(painted.pixelColor(device).red(), 30);
    EXPECT_GT(painted.pixelColor(device + QPoint(1, 0)).red(), 225);
}

TEST(CanvasScrollView, APressMeetsTheZoomAskedForInTheSameTurn)
{
    CanvasRig rig(whiteDocument(2000, 1000));
    rig.doc->setTool(EditTool::rectangle);
    rig.zoom.setZoom(2);
    const QPointF at(500, 300);
    QMouseEvent press(QEvent::MouseButtonPress, at, rig.canvas().mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&rig.canvas(), &press);
    EXPECT_DOUBLE_EQ(rig.canvas().imageScale(), 2);
    EXPECT_EQ(rig.canvas().draft()->start, rig.canvas().point(at, true));
}
