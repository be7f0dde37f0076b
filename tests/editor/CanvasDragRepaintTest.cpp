// Dragging a mark redraws the cached picture only where the mark was and is; what the canvas then shows must
// be exactly what a canvas drawing the same marks from scratch shows.
#include "CanvasFixtures.h"

#include <QColorSpace>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// Stripes and a gradient, so smoothing of the scaled picture shows in every pixel; tagged sRGB like every
// capture read from the library.
QImage patterned(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 80, 150));
    gradient.setColorAt(1, QColor(240, 210, 110));
    painter.fillRect(image.rect(), gradient);
    for (int x = 0; x < width; x += 7) painter.fillRect(x, 0, 2, height, QColor(250, 250, 250, 120));
    painter.end();
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

std::shared_ptr<EditorDocument> patternedDocument(const QList<Annotation>& marks)
{
    auto doc = std::make_shared<EditorDocument>(patterned(1600, 1000), captureItem(1600, 1000), std::nullopt, nullptr);
    doc->setSnapToGuides(false);
    doc->setAnnotations(marks);
    return doc;
}

// Marks the dragged arrow crosses: under it, over it, multiplied into it, translucent through a layer.
QList<Annotation> crowdedMarks()
{
    Annotation dragged = mark(EditTool::arrow, {300, 300}, {520, 420}, 6);
    Annotation box = mark(EditTool::rectangle, {420, 330}, {700, 520}, 5);
    Annotation disc = mark(EditTool::ellipse, {560, 280}, {760, 460}, 3);
    disc.filled = true;
    disc.ink = Ink{0.2, 0.6, 0.9, 0.6};
    Annotation marker = mark(EditTool::highlight, {380, 360}, {820, 400}, 4);
    marker.highlightRects = QList<QRectF>{QRectF(380, 360, 440, 40)};
    Annotation curve = mark(EditTool::arrow, {350, 520}, {820, 300}, 8);
    curve.arrowControl = QPointF(600, 620);
    curve.ink = Ink{0.1, 0.7, 0.3, 0.5};
    Annotation scribble = mark(EditTool::pen, {}, {}, 7);
    scribble.points = {{460, 300}, {520, 350}, {610, 330}, {700, 420}};
    Annotation cover = mark(EditTool::redact, {640, 430}, {720, 470}, 0);
    Annotation caption = mark(EditTool::text, {480, 450}, {760, 520}, 6);
    caption.text = QStringLiteral("Crossed");
    return {dragged, box, disc, marker, curve, scribble, cover, caption};
}

struct DragCase {
    const char* name;
    std::optional<double> zoom; // none: fit
    bool spotlight;             // a mark that darkens the whole picture
};

class CanvasDragRepaint : public ::testing::TestWithParam<DragCase> {};

TEST_P(CanvasDragRepaint, EveryFrameOfAMoveMatchesAFreshCanvas)
{
    QList<Annotation> marks = crowdedMarks();
    if (GetParam().spotlight) marks.append(mark(EditTool::spotlight, {900, 600}, {1100, 760}, 0));
    CanvasRig dragged(patternedDocument(marks));
    if (GetParam().zoom) dragged.zoom.setZoom(*GetParam().zoom);
    dragged.doc->setTool(EditTool::select);
    QApplication::processEvents();
    EditorCanvas& canvas = dragged.canvas();
    // The first paint fills the cache the drag then patches.
    paintedCanvas(canvas);

    const auto send = [&](QEvent::Type type, QPointF image) {
        const QPointF at = canvas.viewPoint(image);
        QMouseEvent event(type, at, canvas.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
        QApplication::processEvents();
    };
    const auto expectSameAsFresh = [&](const char* frame) {
        CanvasRig fresh(patternedDocument(dragged.doc->annotations()));
        if (GetParam().zoom) fresh.zoom.setZoom(*GetParam().zoom);
        fresh.doc->setTool(dragged.doc->tool());
        fresh.doc->setSelectedID(dragged.doc->selectedID());
        QApplication::processEvents();
        ASSERT_EQ(fresh.canvas().size(), canvas.size());
        const QImage shown = paintedCanvas(canvas);
        const QImage expected = paintedCanvas(fresh.canvas());
        EXPECT_TRUE(shown == expected) << frame;
    };

    send(QEvent::MouseButtonPress, {340, 322});
    ASSERT_EQ(dragged.doc->selectedID(), std::optional<QUuid>(marks[0].id));
    expectSameAsFresh("selected");
    // Small steps over the crowd, then a long jump, then back: the old places must clear, the new ones fill.
    const QList<QPointF> path{{343, 323}, {360, 334}, {400, 352}, {460, 382}, {830, 662}, {345, 323}};
    for (const QPointF& at : path) {
        send(QEvent::MouseMove, at);
        expectSameAsFresh(qPrintable(QStringLiteral("moved to %1, %2").arg(at.x()).arg(at.y())));
    }
    send(QEvent::MouseButtonRelease, path.last());
    expectSameAsFresh("released");
    ASSERT_NE(dragged.doc->annotations().first().start, marks[0].start);

    dragged.doc->undo();
    QApplication::processEvents();
    expectSameAsFresh("undone");
}

INSTANTIATE_TEST_SUITE_P(Zooms, CanvasDragRepaint,
                         ::testing::Values(DragCase{"fit", std::nullopt, false}, DragCase{"fullSize", 1.0, false},
                                           DragCase{"fullSizeWithSpotlight", 1.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
