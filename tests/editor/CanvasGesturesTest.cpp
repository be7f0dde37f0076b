#include "CanvasFixtures.h"

#include "editor/document/AnnotationStrokes.h"
#include "editor/tools/SmartHighlightModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// A canvas of a 1000 × 800 white document at the given image scale, its image at view (0, 0) so view
// points are image pixels times the scale. Snapping starts off; the tests that snap switch it on.
struct GestureRig {
    std::shared_ptr<EditorDocument> doc = std::shared_ptr<EditorDocument>(document(1000, 800));
    EditorCanvas canvas;
    quint64 time = 1000;

    explicit GestureRig(double scale = 1)
    {
        doc->setSnapToGuides(false);
        canvas.setDoc(doc);
        canvas.setImageScale(scale);
        canvas.resize(int(1000 * scale), int(800 * scale));
    }

    QPointF view(QPointF image) const { return canvas.viewPoint(image); }

    // Presses come a second after the previous event, so they never count as a double click by accident.
    void mouse(QEvent::Type type, QPointF image, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint64 later = 0,
               Qt::MouseButtons buttons = Qt::LeftButton)
    {
        const QPointF at = view(image);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        if (type == QEvent::MouseButtonRelease) buttons = Qt::NoButton;
        if (later == 0) later = type == QEvent::MouseButtonPress ? 1000 : 10;
        QMouseEvent event(type, at, canvas.mapToGlobal(at), button, buttons, modifiers);
        time += later;
        event.setTimestamp(time);
        QApplication::sendEvent(&canvas, &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { mouse(QEvent::MouseButtonPress, at, modifiers); }
    void move(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { mouse(QEvent::MouseMove, at, modifiers); }
    void releaseAt(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { mouse(QEvent::MouseButtonRelease, at, modifiers); }
    void hover(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoModifier, 10, Qt::NoButton); }
    void stroke(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(from, modifiers);
        move(to, modifiers);
        releaseAt(to, modifiers);
    }
    // A key press; true when the canvas took it.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        event.ignore();
        QApplication::sendEvent(&canvas, &event);
        return event.isAccepted();
    }
    void modifierKey(QEvent::Type type, int key, Qt::KeyboardModifiers before)
    {
        QKeyEvent event(type, key, before);
        QApplication::sendEvent(&canvas, &event);
    }
    Annotation only() const { return doc->annotations().value(0); }
};

Annotation boxMark(EditTool tool, QPointF start, QPointF end)
{
    return mark(tool, start, end, 4);
}

} // namespace

TEST(CanvasGestures, DraftsAreAddedOrDroppedByLengthAndTool)
{
    struct Case {
        const char* name;
        EditTool tool;
        double scale;
        QPointF from;
        QPointF to;
        bool added;
    };
    const Case cases[] = {
        {"rectangle 2 px", EditTool::rectangle, 1, {100, 100}, {102, 100}, false},
        {"rectangle 2.1 px", EditTool::rectangle, 1, {100, 100}, {102.1, 100}, true},
        {"8 points at zoom 4 is 2 px", EditTool::rectangle, 4, {100, 100}, {102, 100}, false},
        {"line of 2.24 px", EditTool::line, 1, {10, 10}, {11, 12}, true},
        {"pen click", EditTool::pen, 1, {50, 50}, {50, 50}, true},
        {"number click", EditTool::number, 1, {50, 50}, {50, 50}, true},
        {"arrow click", EditTool::arrow, 1, {50, 50}, {50, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GestureRig rig(c.scale);
        rig.doc->setTool(c.tool);
        rig.stroke(c.from, c.to);
        ASSERT_EQ(rig.doc->annotations().size(), c.added ? 1 : 0);
        if (!c.added) continue;
        EXPECT_EQ(rig.only().tool, c.tool);
        EXPECT_EQ(rig.only().start, c.from);
        EXPECT_EQ(rig.only().end, c.to);
        EXPECT_EQ(rig.doc->selectedID(), rig.only().id);
        EXPECT_FALSE(rig.canvas.draft());
    }
}

TEST(CanvasGestures, NewMarksTakeTheDocumentSettingsAndTheNextNumber)
{
    GestureRig rig;
    Annotation one = boxMark(EditTool::number, {10, 10}, {10, 10});
    one.number = 7;
    Annotation two = one;
    two.id = QUuid::createUuid();
    two.number = 1;
    Annotation three = one;
    three.id = QUuid::createUuid();
    three.number = 2;
    rig.doc->setAnnotations({one, two, three});
    rig.doc->setTool(EditTool::number);
    rig.stroke({300, 300}, {300, 300});
    EXPECT_EQ(rig.doc->annotations().last().number, 8);

    rig.doc->setTool(EditTool::pen);
    rig.doc->setLineWidth(9);
    rig.press({100, 100});
    rig.move({110, 100});
    rig.move({110, 100});
    rig.move({120, 105});
    rig.releaseAt({120, 105});
    const Annotation pen = rig.doc->annotations().last();
    EXPECT_EQ(pen.points, (QList<QPointF>{{100, 100}, {110, 100}, {120, 105}})) << "each point once";
    EXPECT_EQ(pen.width, 9);
    EXPECT_EQ(pen.smoothed, true);

    // A curved arrow gets its bend while drawn and hands over to the select tool.
    rig.doc->setTool(EditTool::arrow);
    rig.doc->setCurvedArrow(true);
    rig.stroke({100, 400}, {300, 400});
    const Annotation arrow = rig.doc->annotations().last();
    EXPECT_TRUE(arrow.arrowControl);
    EXPECT_EQ(arrow.arrowStyle, rig.doc->arrowStyle());
    EXPECT_EQ(rig.doc->tool(), EditTool::select);
    EXPECT_TRUE(rig.doc->info().startsWith(QStringLiteral("Drag the middle handle to bend")));
}

TEST(CanvasGestures, ShiftShapesTheDraft)
{
    struct Case {
        EditTool tool;
        QPointF to;
        QPointF end;
    };
    const Case cases[] = {
        {EditTool::rectangle, {130, 180}, {180, 180}},
        {EditTool::rectangle, {60, 130}, {60, 140}},
        {EditTool::rectangle, {100, 100}, {100, 100}},
        {EditTool::pen, {130, 180}, {130, 180}},
    };
    for (const Case& c : cases) {
        GestureRig rig;
        rig.doc->setTool(c.tool);
        rig.press({100, 100}, Qt::ShiftModifier);
        rig.move(c.to, Qt::ShiftModifier);
        EXPECT_EQ(rig.canvas.draft()->end, c.end) << c.to.x() << "," << c.to.y();
    }
    GestureRig rig;
    rig.doc->setTool(EditTool::line);
    rig.press({0, 0});
    rig.move({100, 3}, Qt::ShiftModifier);
    EXPECT_NEAR(rig.canvas.draft()->end.x(), 100.045, 0.001);
    EXPECT_DOUBLE_EQ(rig.canvas.draft()->end.y(), 0);
}

TEST(CanvasGestures, CropHandlesAreHitWithinTenPoints)
{
    GestureRig rig(2);
    rig.doc->setTool(EditTool::crop);
    const QRectF crop(100, 100, 200, 100);
    const auto resetCrop = [&] { rig.doc->setCropSelection(crop); };
    resetCrop();
    // 4.9 pixels (9.8 points) from the right handle drags it; 5.1 pixels moves the whole selection.
    rig.stroke({300 - 4.9, 150}, {350, 150});
    EXPECT_EQ(*rig.doc->cropSelection(), QRectF(100, 100, 250, 100));
    resetCrop();
    rig.stroke({300 - 5.1, 150}, {350 - 5.1, 150});
    EXPECT_EQ(rig.doc->cropSelection()->size(), crop.size());
    EXPECT_EQ(rig.doc->cropSelection()->left(), 150);
    // Alt inside the selection draws a new one; Shift makes it square with the free aspect.
    resetCrop();
    rig.press({150, 120}, Qt::AltModifier);
    rig.move({250, 160}, Qt::ShiftModifier);
    rig.releaseAt({250, 160}, Qt::ShiftModifier);
    EXPECT_EQ(*rig.doc->cropSelection(), QRectF(150, 120, 100, 100));
    // Moved against the edge it keeps its size.
    resetCrop();
    rig.stroke({200, 150}, {2000, 150});
    EXPECT_EQ(*rig.doc->cropSelection(), QRectF(800, 100, 200, 100));
    // A press outside the image and off the handles does nothing.
    resetCrop();
    rig.canvas.resize(2400, 1800);
    rig.press(rig.canvas.point(QPointF(5, 5), false));
    rig.move({500, 500});
    EXPECT_EQ(*rig.doc->cropSelection(), crop);
}

TEST(CanvasGestures, HandlesOfTheSelectedMark)
{
    GestureRig rig;
    Annotation arrow = boxMark(EditTool::arrow, {100, 100}, {300, 100});
    Annotation rectangle = boxMark(EditTool::rectangle, {500, 500}, {400, 400}); // drawn from bottom right
    rig.doc->setAnnotations({arrow, rectangle});
    rig.doc->setTool(EditTool::select);

    // Within 9 points of an end drags the end; exactly 9 falls through to the hit test.
    rig.doc->setSelectedID(arrow.id);
    rig.stroke({308.9, 100}, {320, 120});
    EXPECT_EQ(rig.doc->annotations()[0].end, QPointF(320, 120));
    rig.doc->undo();
    rig.doc->setSelectedID(arrow.id);
    rig.stroke({291, 100}, {301, 100});
    EXPECT_EQ(rig.doc->annotations()[0].start, QPointF(110, 100)) << "moved as a whole";
    rig.doc->undo();

    // The bend handle, clamped to the image edge.
    rig.doc->setSelectedID(arrow.id);
    rig.stroke({200, 100}, {200, -500});
    EXPECT_EQ(AnnotationStrokes::bendHandle(rig.doc->annotations()[0]), QPointF(200, 0));
    EXPECT_EQ(rig.doc->annotations()[0].arrowControl, QPointF(200, -100));

    // A corner at exactly 9 points; after the drag start is the top-left corner.
    rig.doc->setSelectedID(rectangle.id);
    rig.stroke({409, 400}, {350, 380});
    EXPECT_EQ(rig.doc->annotations()[1].start, QPointF(350, 380));
    EXPECT_EQ(rig.doc->annotations()[1].end, QPointF(500, 500));
    // Dragged past the opposite corner it stays 1 pixel wide.
    rig.stroke({500, 500}, {100, 600});
    EXPECT_EQ(rig.doc->annotations()[1].end.x() - rig.doc->annotations()[1].start.x(), 1);
    // A text box takes the dragged width and the height its words need.
    Annotation text = boxMark(EditTool::text, {600, 100}, {900, 180});
    text.width = 8;
    text.text = QStringLiteral("Several words that wrap when the box gets narrow");
    rig.doc->setAnnotations({arrow, rig.doc->annotations()[1], text});
    rig.doc->setSelectedID(text.id);
    rig.stroke({900, 180}, {700, 180});
    const Annotation narrow = rig.doc->annotations()[2];
    EXPECT_EQ(narrow.start, QPointF(600, 100));
    EXPECT_EQ(narrow, narrow.fittingText(std::nullopt, std::nullopt));
    EXPECT_GT(narrow.end.y() - narrow.start.y(), 80) << "taller once wrapped";
    EXPECT_TRUE(narrow.textStyle);
    // Ctrl on a corner does not resize it: it starts a flat-colour selection there.
    const Annotation before = rig.doc->annotations()[1];
    rig.press(before.end, Qt::ControlModifier);
    EXPECT_TRUE(rig.doc->processingPixels());
    rig.move(before.end + QPointF(50, 50), Qt::ControlModifier);
    EXPECT_EQ(rig.doc->annotations()[1], before);
    rig.doc->cancelPixelOperation();
}

TEST(CanvasGestures, SelectClicksAndTextBoxes)
{
    GestureRig rig;
    Annotation text = boxMark(EditTool::text, {100, 100}, {400, 180});
    text.text = QStringLiteral("Hello");
    rig.doc->setAnnotations({text});
    rig.doc->setTool(EditTool::select);
    QSignalSpy edits(&rig.canvas, &EditorCanvas::textEditRequested);
    rig.press({200, 140});
    rig.releaseAt({200, 140});
    EXPECT_EQ(rig.doc->selectedID(), text.id);
    EXPECT_EQ(edits.count(), 0);
    rig.mouse(QEvent::MouseButtonPress, {200, 140}, Qt::NoModifier, 100);
    rig.mouse(QEvent::MouseButtonRelease, {200, 140}, Qt::NoModifier, 10);
    EXPECT_EQ(edits.count(), 1) << "a double click edits";
    rig.mouse(QEvent::MouseButtonPress, {200, 140}, Qt::NoModifier, 100);
    rig.mouse(QEvent::MouseButtonRelease, {200, 140}, Qt::NoModifier, 10);
    EXPECT_EQ(edits.count(), 1) << "a triple click does not";
    // Empty image clears the selection; outside the image leaves it.
    rig.canvas.resize(1200, 1000);
    rig.press(rig.canvas.point(QPointF(10, 10), false));
    EXPECT_EQ(rig.doc->selectedID(), text.id);
    rig.press({700, 700});
    EXPECT_EQ(rig.doc->selectedID(), std::nullopt);

    // New text boxes: 480 wide where the image allows, else to its edge but at least 48; 80 high.
    rig.doc->setTool(EditTool::text);
    const struct {
        double x;
        double width;
    } boxes[] = {{900, 100}, {980, 48}, {100, 480}};
    for (const auto& box : boxes) {
        edits.clear();
        rig.press({box.x, 300});
        ASSERT_EQ(edits.count(), 1);
        const auto made = edits.first().first().value<Annotation>();
        EXPECT_EQ(made.start, QPointF(box.x, 300));
        EXPECT_EQ(made.end, QPointF(box.x + box.width, 380));
        EXPECT_EQ(made.width, rig.doc->textSize() / 5);
    }
    EXPECT_EQ(rig.doc->annotations().size(), 1) << "not in the document until committed";
}

TEST(CanvasGestures, MovesOpenOneUndoStepAndEscapeRestores)
{
    GestureRig rig;
    const Annotation box = boxMark(EditTool::rectangle, {100, 100}, {200, 200});
    rig.doc->setAnnotations({box});
    rig.doc->setTool(EditTool::select);
    const qsizetype undoDepth = rig.doc->undoStack().size();

    // A press and release without movement changes nothing and records nothing.
    rig.stroke({150, 150}, {150, 150});
    EXPECT_EQ(rig.doc->undoStack().size(), undoDepth);

    // Far past the right edge the offset stops at the clamped pointer.
    rig.stroke({150, 150}, {5000, 150});
    EXPECT_EQ(rig.only().start, QPointF(950, 100));
    EXPECT_EQ(rig.doc->undoStack().size(), undoDepth + 1);
    rig.doc->undo();
    EXPECT_EQ(rig.only().start, QPointF(100, 100));

    // Escape during the drag restores the mark, and the rest of the press does nothing.
    rig.doc->setSelectedID(box.id);
    rig.press({150, 150});
    rig.move({300, 300});
    EXPECT_EQ(rig.only().start, QPointF(250, 250));
    EXPECT_TRUE(rig.key(Qt::Key_Escape));
    EXPECT_EQ(rig.only().start, QPointF(100, 100));
    EXPECT_EQ(rig.doc->info(), QStringLiteral("Edit cancelled."));
    rig.move({400, 400});
    rig.releaseAt({400, 400});
    EXPECT_EQ(rig.only().start, QPointF(100, 100));
}

TEST(CanvasGestures, SnappingAndItsModifiers)
{
    GestureRig rig;
    rig.doc->setSnapToGuides(true);
    const Annotation still = boxMark(EditTool::rectangle, {500, 100}, {600, 200});
    const Annotation moving = boxMark(EditTool::rectangle, {100, 300}, {200, 400});
    rig.doc->setAnnotations({still, moving});
    rig.doc->setTool(EditTool::select);

    // The moved box's left edge comes within 3 pixels of the other box's left edge: it snaps and shows a guide.
    rig.press({150, 350});
    rig.move({547, 350});
    EXPECT_EQ(rig.doc->annotations()[1].start.x(), 500);
    EXPECT_FALSE(rig.canvas.guideLines().isEmpty());
    EXPECT_TRUE(rig.canvas.guideGestureCanSnap());
    // Alt (or Ctrl) pressed without moving: the snap and the guides go at once.
    rig.modifierKey(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(rig.doc->annotations()[1].start.x(), 497);
    EXPECT_TRUE(rig.canvas.guideLines().isEmpty());
    rig.modifierKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(rig.doc->annotations()[1].start.x(), 500);
    rig.modifierKey(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(rig.doc->annotations()[1].start.x(), 497);
    rig.modifierKey(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    // G switches snapping off and re-applies the drag.
    EXPECT_TRUE(rig.key(Qt::Key_G, Qt::NoModifier, QStringLiteral("g")));
    EXPECT_FALSE(rig.doc->snapToGuides());
    EXPECT_EQ(rig.doc->annotations()[1].start.x(), 497);
    EXPECT_TRUE(rig.key(Qt::Key_G, Qt::ShiftModifier, QStringLiteral("G")));
    EXPECT_TRUE(rig.doc->snapToGuides());
    EXPECT_EQ(rig.doc->annotations()[1].start.x(), 500);

    // A tool key during the snapped drag abandons it: what was reached stays, as one undo step.
    EXPECT_TRUE(rig.key(Qt::Key_R, Qt::NoModifier, QStringLiteral("r")));
    EXPECT_EQ(rig.doc->tool(), EditTool::rectangle);
    rig.move({700, 700});
    rig.releaseAt({700, 700});
    EXPECT_EQ(rig.doc->annotations()[1].start, QPointF(500, 300));
    EXPECT_EQ(rig.doc->annotations().size(), 2) << "the release adds no draft";
    rig.doc->undo();
    EXPECT_EQ(rig.doc->annotations()[1].start, QPointF(100, 300));

    // A tool switched while a mark is drawn drops it at the next move.
    rig.doc->setSnapToGuides(true);
    rig.press({700, 600});
    rig.move({760, 650});
    EXPECT_TRUE(rig.canvas.draft());
    EXPECT_TRUE(rig.key(Qt::Key_O));
    rig.move({780, 660});
    EXPECT_FALSE(rig.canvas.draft());
    rig.releaseAt({780, 660});
    EXPECT_EQ(rig.doc->annotations().size(), 2);

    // Shift pressed during a corner drag keeps the rectangle's aspect at once.
    rig.doc->setTool(EditTool::select);
    rig.doc->setSnapToGuides(false);
    rig.doc->setSelectedID(moving.id);
    rig.press({200, 400});
    rig.move({300, 420});
    EXPECT_EQ(rig.doc->annotations()[1].end, QPointF(300, 420));
    rig.modifierKey(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    const Annotation kept = rig.doc->annotations()[1];
    EXPECT_DOUBLE_EQ(kept.end.x() - kept.start.x(), kept.end.y() - kept.start.y());
    rig.releaseAt({300, 420}, Qt::ShiftModifier);
}

TEST(CanvasGestures, KeysInTheirOrder)
{
    GestureRig rig;
    const Annotation arrow = boxMark(EditTool::arrow, {100, 100}, {300, 100});
    const Annotation box = boxMark(EditTool::rectangle, {400, 400}, {500, 500});
    rig.doc->setAnnotations({arrow, box});
    rig.doc->setTool(EditTool::select);

    rig.doc->setSelectedID(box.id);
    EXPECT_TRUE(rig.key(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_EQ(rig.doc->annotations()[1].start, QPointF(410, 400));
    EXPECT_TRUE(rig.key(Qt::Key_Up, Qt::AltModifier));
    EXPECT_EQ(rig.doc->annotations()[1].start, QPointF(410, 399)) << "Alt moves a box";
    rig.doc->setSelectedID(arrow.id);
    EXPECT_TRUE(rig.key(Qt::Key_Right, Qt::AltModifier));
    EXPECT_EQ(rig.doc->annotations()[0].start, QPointF(100, 100)) << "Alt bends an arrow";
    EXPECT_TRUE(rig.doc->annotations()[0].arrowControl);
    EXPECT_FALSE(rig.key(Qt::Key_Right, Qt::ControlModifier));

    // Letters: only the twelve of the table; Ctrl-G and Alt-G pass on.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        EditTool tool;
    };
    const Case cases[] = {
        {Qt::Key_S, Qt::NoModifier, false, EditTool::select},      {Qt::Key_E, Qt::NoModifier, false, EditTool::select},
        {Qt::Key_K, Qt::NoModifier, false, EditTool::select},      {Qt::Key_G, Qt::ControlModifier, false, EditTool::select},
        {Qt::Key_G, Qt::AltModifier, false, EditTool::select},     {Qt::Key_O, Qt::NoModifier, true, EditTool::ellipse},
        {Qt::Key_V, Qt::ShiftModifier, true, EditTool::select},    {Qt::Key_X, Qt::NoModifier, true, EditTool::redact},
        {Qt::Key_C, Qt::ControlModifier, false, EditTool::redact}, {Qt::Key_M, Qt::NoModifier, true, EditTool::magnify},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rig.key(c.key, c.modifiers), c.taken) << QKeySequence(c.key | int(c.modifiers)).toString().toStdString();
        EXPECT_EQ(rig.doc->tool(), c.tool);
    }

    // Arrow keys with nothing selected pass on; Delete removes the selection.
    rig.doc->setTool(EditTool::select);
    EXPECT_FALSE(rig.key(Qt::Key_Left));
    rig.doc->setSelectedID(box.id);
    EXPECT_TRUE(rig.key(Qt::Key_Backspace));
    EXPECT_EQ(rig.doc->annotations().size(), 1);
    // Return crops to a flat-colour selection; without one it passes on.
    EXPECT_FALSE(rig.key(Qt::Key_Return));
    rig.doc->setRegionSelection(ImageRegions::Selection{QRectF(10, 20, 300, 200), 60000});
    EXPECT_TRUE(rig.key(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_EQ(rig.doc->base().size(), QSize(300, 200));
    // While a pixel task runs every key but Escape is swallowed.
    rig.doc->setTool(EditTool::select);
    rig.doc->setProcessingPixels(true);
    EXPECT_TRUE(rig.key(Qt::Key_R));
    EXPECT_EQ(rig.doc->tool(), EditTool::select);
}

TEST(CanvasGestures, CursorFollowsThePointerOverCropHandles)
{
    GestureRig rig(2);
    rig.doc->setTool(EditTool::crop);
    rig.doc->setCropSelection(QRectF(100, 100, 200, 100));
    struct Case {
        QPointF image;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {{200, 100}, Qt::SizeVerCursor}, {{300, 150}, Qt::SizeHorCursor}, {{100, 200}, Qt::CrossCursor},
        {{200, 150}, Qt::OpenHandCursor}, {{600, 600}, Qt::CrossCursor},
    };
    for (const Case& c : cases) {
        rig.hover(c.image);
        EXPECT_EQ(rig.canvas.cursor().shape(), c.cursor) << c.image.x() << "," << c.image.y();
    }
    EXPECT_TRUE(rig.canvas.testAttribute(Qt::WA_SetCursor));
}

TEST(CanvasGestures, HoverPointOfTheSmartHighlighter)
{
    GestureRig rig;
    rig.doc->setTool(EditTool::highlight);
    rig.hover({300, 200});
    EXPECT_EQ(rig.canvas.hoverPoint(), QPointF(300, 200));
    rig.modifierKey(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(rig.canvas.hoverPoint(), std::nullopt);
    rig.hover({310, 200});
    EXPECT_EQ(rig.canvas.hoverPoint(), QPointF(310, 200));
    rig.doc->setTool(EditTool::rectangle);
    rig.hover({320, 200});
    EXPECT_EQ(rig.canvas.hoverPoint(), std::nullopt);
}

TEST(CanvasGestures, HighlighterFollowsDetectedTextLines)
{
    GestureRig rig;
    HighlightMap map;
    map.size = QSizeF(1000, 800);
    for (int i = 0; i < 300; ++i) {
        HighlightLine line;
        line.rect = QRectF(100, 50 + 2.5 * i, 300, 2);
        line.words = {QRectF(100, 50 + 2.5 * i, 140, 2), QRectF(260, 50 + 2.5 * i, 140, 2)};
        map.lines.append(line);
    }
    rig.doc->smartHighlighter().setMap(map);
    rig.doc->setTool(EditTool::highlight);

    // Over two lines: the draft is the lines' highlight, not the dragged rectangle.
    rig.press({150, 51});
    ASSERT_TRUE(rig.canvas.draft());
    EXPECT_TRUE(rig.canvas.draft()->highlightRects);
    rig.move({300, 53.5});
    EXPECT_EQ(rig.canvas.draft()->highlightRects->size(), 2);
    // Alt turns it into a plain rectangle from the press point; letting go snaps back to the lines.
    rig.modifierKey(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(rig.canvas.draft()->highlightRects);
    EXPECT_EQ(rig.canvas.draft()->start, QPointF(150, 51));
    EXPECT_EQ(rig.canvas.draft()->end, QPointF(300, 53.5));
    rig.modifierKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(rig.canvas.draft()->highlightRects);
    rig.releaseAt({300, 53.5});
    ASSERT_EQ(rig.doc->annotations().size(), 1);
    EXPECT_EQ(rig.only().effectiveHighlightRects(), map.rectangles({150, 51}, {300, 53.5}));

    // More than 256 lines: refused with a sentence, and the release adds nothing.
    rig.press({150, 51});
    rig.move({150, 50 + 2.5 * 299 + 1});
    EXPECT_FALSE(rig.canvas.draft());
    EXPECT_EQ(rig.doc->info(), QStringLiteral("Highlight up to 256 lines at a time."));
    rig.releaseAt({150, 50 + 2.5 * 299 + 1});
    EXPECT_EQ(rig.doc->annotations().size(), 1);
    EXPECT_EQ(rig.doc->info(), QStringLiteral("Highlight up to 256 lines at a time."));

    // Beside the text, or with Alt held at the press, an ordinary highlight rectangle.
    rig.press({600, 600});
    EXPECT_FALSE(rig.canvas.draft()->highlightRects);
    rig.releaseAt({600, 600});
    rig.press({150, 51}, Qt::AltModifier);
    EXPECT_FALSE(rig.canvas.draft()->highlightRects);
}

TEST(CanvasGestures, HoverShowsTheTextLineUnderThePointer)
{
    GestureRig rig;
    HighlightMap map;
    map.size = QSizeF(1000, 800);
    map.lines = {HighlightLine{QRectF(100, 100, 300, 40), {QRectF(100, 100, 300, 40)}, false}};
    rig.doc->smartHighlighter().setMap(map);
    rig.doc->setTool(EditTool::highlight);
    const QImage before = paintedCanvas(rig.canvas);
    rig.hover({200, 120});
    const QImage tinted = paintedCanvas(rig.canvas);
    EXPECT_NE(tinted.pixelColor(200, 120), before.pixelColor(200, 120)) << "inside the line";
    EXPECT_EQ(tinted.pixelColor(200, 200), before.pixelColor(200, 200)) << "away from it";
    rig.hover({600, 600});
    EXPECT_EQ(paintedCanvas(rig.canvas).pixelColor(200, 120), before.pixelColor(200, 120));
}
