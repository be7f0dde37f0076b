/*
 * Tests marks on two levels: the geometry of a single annotation, then edits made through a
 * document that holds it. Most document tests start from a mark already added and selected, so the
 * undo stack stands at one step before the edit under test. Edits are judged by what they leave
 * behind: the stored mark, the number of undo steps, the status text and the defaults for later
 * marks. Refused edits must leave the undo stack alone.
 */
#include "EditorFixtures.h"

#include "editor/document/AnnotationStrokes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using namespace vesk::testing;

namespace {

// A document with one mark added and selected with the select tool.
std::unique_ptr<EditorDocument> selecting(const Annotation& a, int width = 1000, int height = 800)
{
    // Adding the mark is the one undo step that callers count from. The select tool must be
    // current, or the selected id yields no mark.
    auto doc = document(width, height);
    doc->add(a);
    doc->setTool(EditTool::select);
    doc->setSelectedID(a.id);
    return doc;
}

} // namespace

TEST(AnnotationGeometry, HitTestsFollowEachKindOfMark)
{
    // With a tolerance of 0 the reach is 4 / 2 + 2 = 4. The selection box takes only half the
    // width, 2 on each side, without the extra 2.
    Annotation dot = mark(EditTool::pen, {}, {}, 4);
    dot.points = {{100, 100}};
    EXPECT_TRUE(dot.hitTest({103.9, 100}, 0)) << "t = width / 2 + 2";
    EXPECT_FALSE(dot.hitTest({104.1, 100}, 0));
    EXPECT_EQ(dot.selectionBounds(), QRectF(98, 98, 4, 4));

    Annotation stroke = mark(EditTool::pen, {}, {}, 2);
    stroke.points = {{0, 0}, {100, 0}, {100, 100}};
    // The tolerance of 5 beats 2 / 2 + 2 = 3: the reach is the larger of the two, not their sum,
    // so 5 hits and 5.5 misses.
    EXPECT_TRUE(stroke.hitTest({50, 5}, 5));
    EXPECT_FALSE(stroke.hitTest({50, 5.5}, 5));
    EXPECT_TRUE(stroke.hitTest({103, -3}, 5)) << "round join";
    EXPECT_TRUE(stroke.hitTest({103, 103}, 5)) << "round cap";
    EXPECT_FALSE(stroke.hitTest({50, 50}, 5)) << "the inside of the corner is not on the stroke";
    // The curve runs between segment midpoints, here from (50, 0) to (100, 50) with the corner as
    // control. Its middle (87.5, 12.5) is about 17.7 from the corner but 4.95 from (91, 9).
    stroke.smoothed = true;
    EXPECT_FALSE(stroke.hitTest({100, 0}, 5)) << "the smoothed stroke cuts the corner";
    EXPECT_TRUE(stroke.hitTest({91, 9}, 5)) << "(87.5, 12.5) is on the curve";
    // Without points a pen mark can't be hit, and its box falls back to start and end with no
    // padding for the width.
    Annotation empty = mark(EditTool::pen, {10, 10}, {20, 30});
    EXPECT_FALSE(empty.hitTest({15, 15}, 5));
    EXPECT_EQ(empty.selectionBounds(), QRectF(10, 10, 10, 20));

    // At this width the badge is a disc of radius 18, so its box runs from 32 to 68. The tolerance
    // is added to the radius: 21 hits, 21.1 misses.
    Annotation badge = mark(EditTool::number, {50, 50}, {50, 50}, 2);
    EXPECT_EQ(badge.selectionBounds(), QRectF(32, 32, 36, 36));
    EXPECT_TRUE(badge.hitTest({50, 50 + 18 + 3}, 3));
    EXPECT_FALSE(badge.hitTest({50, 50 + 18 + 3.1}, 3));

    Annotation line = mark(EditTool::ruler, {0, 0}, {100, 0}, 2);
    EXPECT_TRUE(line.hitTest({110, 0}, 10));
    EXPECT_FALSE(line.hitTest({50, 10.5}, 10));

    // Start lies right of and below end, so the box is put in order as 0...10 before the tolerance
    // widens it to -2...12.
    Annotation box = mark(EditTool::rectangle, {10, 10}, {0, 0});
    EXPECT_TRUE(box.hitTest({-2, 5}, 2));
    EXPECT_FALSE(box.hitTest({12, 5}, 2)) << "far edges are outside, as in half-open rectangles";

    // Highlight rectangles are fractions of the mark's box: 0.1 of a height of 100 covers y from 0
    // to 10, which leaves (50, 50) out.
    Annotation highlight = mark(EditTool::highlight, {0, 0}, {100, 100});
    highlight.highlightRects = QList<QRectF>{QRectF(0, 0, 1, 0.1)};
    EXPECT_TRUE(highlight.hitTest({50, 5}, 1));
    EXPECT_FALSE(highlight.hitTest({50, 50}, 1));
    highlight.highlightRects = QList<QRectF>{QRectF(0, 0, 1.5, 0.1)};
    EXPECT_TRUE(highlight.hitTest({50, 50}, 1)) << "out-of-range rectangles fall back to the whole box";
}

TEST(AnnotationGeometry, CurvedArrowsAreHitAlongTheCurveNotTheChord)
{
    Annotation arrow = mark(EditTool::arrow, {0, 100}, {200, 100}, 4);
    // The middle of the curve takes a quarter of each end and half of the control, so y is 25 - 50
    // + 25 = 0.
    arrow.arrowControl = QPointF(100, -100); // the curve's middle is at (100, 0)
    EXPECT_TRUE(arrow.hitTest({100, 2}, 0));
    EXPECT_FALSE(arrow.hitTest({100, 100}, 0));
    const auto bounds = arrow.selectionBounds();
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->top(), -2, 1e-9) << "the curve's box, not its control point, plus half the width";
    EXPECT_NEAR(bounds->bottom(), 102, 1e-9);
}

TEST(AnnotationGeometry, MovingACalloutKeepsItsSource)
{
    Annotation callout = mark(EditTool::magnify, {0, 0}, {40, 20});
    // The source is the centre of the original box and must stay there, or a moved callout would
    // show another detail. An arrow's control point does move along, which keeps the bend's shape.
    Annotation moved = callout.translated(10, 0);
    EXPECT_EQ(moved.start, QPointF(10, 0));
    EXPECT_EQ(moved.magnifierSource, QPointF(20, 10));
    Annotation arrow = mark(EditTool::arrow, {0, 0}, {40, 20});
    arrow.arrowControl = QPointF(5, 5);
    EXPECT_EQ(arrow.translated(1, 2).arrowControl, QPointF(6, 7));
}

TEST(EditingOperations, SelectionExistsOnlyWithTheSelectTool)
{
    Annotation overlay = mark(EditTool::image, {0, 0}, {10, 10});
    overlay.overlay = OverlayAsset{QUuid::createUuid(), QByteArray("png"), 1, 1};
    const auto doc = selecting(overlay);
    EXPECT_TRUE(doc->selectedOverlay());
    EXPECT_TRUE(doc->selectedResizable());
    // Changing the tool this way keeps the id but hides the mark behind it, so the lookups come
    // back empty and duplicating is refused.
    doc->setTool(EditTool::arrow);
    EXPECT_TRUE(doc->selectedID());
    EXPECT_FALSE(doc->selectedAnnotation());
    EXPECT_FALSE(doc->selectedOverlay());
    EXPECT_FALSE(doc->canDuplicateAnnotation());
    doc->deleteSelected();
    EXPECT_TRUE(doc->annotations().isEmpty()) << "delete uses the selected id whatever the tool";
}

TEST(EditingOperations, AddingACalloutSelectsItAndSwitchesToMove)
{
    const auto doc = document();
    doc->add(mark(EditTool::magnify, {0, 0}, {40, 20}));
    EXPECT_EQ(doc->tool(), EditTool::select);
    EXPECT_EQ(doc->annotations().first().magnifierSource, QPointF(20, 10));
    EXPECT_EQ(doc->info(), QStringLiteral("Drag the callout to move it; the source stays in place. Resize from a corner. Alt-click to choose another detail."));
    EXPECT_TRUE(doc->selectedMagnifier());
}

TEST(EditingOperations, NudgeRefusesQuietly)
{
    const auto doc = selecting(mark(EditTool::rectangle, {0, 0}, {10, 10}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN, a zero move and a move during pixel processing are dropped before a step is recorded,
    // so the count stays at the one from the add.
    doc->nudgeSelected(nan, 1);
    doc->nudgeSelected(0, 0);
    doc->setProcessingPixels(true);
    doc->nudgeSelected(1, 1);
    doc->setProcessingPixels(false);
    EXPECT_EQ(doc->undoStack().size(), 1);
    doc->nudgeSelected(-3, 2);
    EXPECT_EQ(doc->annotations().first().start, QPointF(-3, 2));
    EXPECT_EQ(doc->undoStack().size(), 2);
}

TEST(EditingOperations, DuplicatesWithTheOffsetRule)
{
    struct Case {
        double minX, maxX, expected;
    };
    // The copy goes 16 forward if it fits, else 16 back, else just far enough to fit, and stays
    // put when wider than the image. On 100 pixels, 90 + 16 is too far, so 50 goes to 34; -5...95
    // fits neither way and moves by 5 to 0...100; a width of 120 can't fit at all.
    for (const Case& c : {Case{50, 90, -16}, Case{-5, 95, 5}, Case{0, 100, 0}, Case{-10, 110, 0}, Case{10, 20, 16}}) {
        const auto doc = selecting(mark(EditTool::rectangle, {c.minX, 40}, {c.maxX, 50}), 100, 100);
        ASSERT_TRUE(doc->duplicateSelected());
        const Annotation& copy = doc->annotations().last();
        EXPECT_EQ(copy.start.x() - c.minX, c.expected) << c.minX << "..." << c.maxX;
        EXPECT_EQ(copy.start.y(), 56);
        EXPECT_NE(copy.id, doc->annotations().first().id);
        EXPECT_EQ(doc->selectedID(), copy.id);
        EXPECT_EQ(doc->info(), QStringLiteral("Duplicated rectangle · Drag or use arrow keys to place it."));
    }
}

TEST(EditingOperations, DuplicatingAnOverlayRespectsTheEmbeddedImageLimits)
{
    const auto overlayMark = [](qint64 bytes, qint64 width, qint64 height) {
        Annotation a = mark(EditTool::image, {0, 0}, {10, 10});
        a.overlay = OverlayAsset{QUuid::createUuid(), QByteArray(bytes, Qt::Uninitialized), width, height};
        return a;
    };
    const qint64 mib = 1024 * 1024;
    // The selected mark holds 5 MiB and the other 55. A copy would bring the total from 60 to 65,
    // which is refused although the copied image is small.
    auto doc = selecting(overlayMark(5 * mib, 10, 10));
    QList<Annotation> marks = doc->annotations();
    marks << overlayMark(55 * mib, 10, 10);
    doc->setAnnotations(marks);
    EXPECT_FALSE(doc->duplicateSelected());
    EXPECT_EQ(doc->info(), QStringLiteral("This screenshot already contains too many embedded images. Remove an overlay before duplicating it."));
    EXPECT_EQ(doc->annotations().size(), 2);

    // Twice 4000 × 4000 is 32,000,000 pixels and passes; twice 4001 × 4000 is 32,008,000 and
    // doesn't.
    doc = selecting(overlayMark(1, 4000, 4000));
    EXPECT_TRUE(doc->duplicateSelected()) << "twice 16 megapixels is within the limit";
    doc = selecting(overlayMark(1, 4001, 4000));
    EXPECT_FALSE(doc->duplicateSelected());
    doc = selecting(overlayMark(1, 4000, -4000));
    EXPECT_TRUE(doc->duplicateSelected()) << "negative sizes count as no pixels";
}

TEST(EditingOperations, UpdateTextStoresOnlyRealChanges)
{
    const auto doc = document();
    Annotation box = mark(EditTool::text, {10, 10}, {210, 70});
    doc->updateText(QStringLiteral("  \n "), box);
    EXPECT_TRUE(doc->annotations().isEmpty());
    EXPECT_TRUE(doc->undoStack().isEmpty());

    doc->updateText(QStringLiteral(" Hi "), box);
    ASSERT_EQ(doc->annotations().size(), 1);
    EXPECT_EQ(doc->annotations().first().text, QStringLiteral(" Hi "));
    EXPECT_EQ(doc->tool(), EditTool::select);
    EXPECT_EQ(doc->selectedID(), box.id);
    EXPECT_EQ(doc->info(), QStringLiteral("Double-click text to edit."));

    doc->setInfo(QStringLiteral("unchanged"));
    // The moved box has the same id, so it is matched to the stored mark instead of added. A new
    // position alone isn't a change.
    doc->updateText(QStringLiteral(" Hi "), box.translated(50, 50));
    EXPECT_EQ(doc->annotations().first().start, QPointF(10, 10)) << "same words, style, width and ink: nothing is stored";
    EXPECT_EQ(doc->info(), QStringLiteral("unchanged"));
    EXPECT_EQ(doc->undoStack().size(), 1);

    doc->updateText(QStringLiteral("Hello"), box);
    EXPECT_EQ(doc->annotations().first().text, QStringLiteral("Hello"));
    EXPECT_EQ(doc->undoStack().size(), 2);

    // Only as much text as a project can be read back with, and the status line says so; a cut never
    // splits a character made of two UTF-16 units.
    const QString cut = QStringLiteral("A text box holds at most 5,000 characters: the rest was left out. Double-click text to edit.");
    doc->updateText(QString(200000, QLatin1Char('w')), box);
    EXPECT_EQ(doc->annotations().first().text.size(), Annotation::maximumTextLength);
    EXPECT_EQ(doc->info(), cut);
    const QString emoji = QStringLiteral("\U0001F600");
    // The first emoji would straddle the limit, one unit inside and one outside, so it is dropped
    // whole and the text ends one unit short.
    doc->updateText(QString(Annotation::maximumTextLength - 1, QLatin1Char('x')) + emoji + emoji, box);
    EXPECT_EQ(doc->annotations().first().text, QString(Annotation::maximumTextLength - 1, QLatin1Char('x')));
    EXPECT_EQ(doc->info(), cut);
    doc->updateText(QString(Annotation::maximumTextLength, QLatin1Char('y')), box);
    EXPECT_EQ(doc->info(), QStringLiteral("Double-click text to edit.")) << "text at the limit is kept whole";
}

TEST(EditingOperations, CurvingAndBendingArrows)
{
    Annotation arrow = mark(EditTool::arrow, {100, 200}, {200, 200});
    const auto doc = selecting(arrow);
    // The control starts 40 above the middle of this level arrow. The curve rises half as far,
    // which puts the bend handle at (150, 180).
    doc->changeArrowCurve(true);
    EXPECT_EQ(doc->annotations().first().arrowControl, QPointF(150, 160));
    EXPECT_EQ(doc->info(), QStringLiteral("Drag the middle handle to bend. Alt–arrow keys adjust the bend."));
    EXPECT_EQ(doc->undoStack().size(), 2);

    // This turns off only the default. Asking for a curve brings the default back without touching
    // the mark or the undo stack.
    doc->setCurvedArrow(false);
    doc->changeArrowCurve(true);
    EXPECT_EQ(doc->undoStack().size(), 2) << "an already curved arrow is left alone";
    EXPECT_TRUE(doc->curvedArrow());

    // The handle moves by the offset given, 180 + 10 = 190, for which the control has to move
    // twice as far, from 160 to 180.
    doc->bendSelectedArrow(0, 10);
    EXPECT_EQ(AnnotationStrokes::bendHandle(doc->annotations().first()), QPointF(150, 190));
    EXPECT_EQ(doc->info(), QStringLiteral("Adjusted arrow bend · Shift for 10 px · Straighten from the Curve control."));

    doc->beginAnnotationGesture();
    doc->changeArrowCurve(false);
    doc->bendSelectedArrow(5, 0);
    EXPECT_TRUE(doc->duplicateSelected() == false);
    doc->finishAnnotationGesture(false);
    EXPECT_TRUE(doc->annotations().first().arrowControl) << "refused while a drag is open";

    doc->changeArrowCurve(false);
    EXPECT_FALSE(doc->annotations().first().arrowControl);
    EXPECT_EQ(doc->info(), QStringLiteral("Straightened arrow."));
    EXPECT_FALSE(doc->curvedArrow());
}

TEST(EditingOperations, BendingPastTheImageEdgeDoesNothing)
{
    Annotation arrow = mark(EditTool::arrow, {0, 0}, {100, 0});
    const auto doc = selecting(arrow, 200, 200);
    const auto steps = doc->undoStack().size();
    // The arrow lies on the top edge, so its handle would go to y = -10. The bend is refused, not
    // clamped, and leaves no undo step.
    doc->bendSelectedArrow(0, -10);
    EXPECT_EQ(doc->undoStack().size(), steps);
    EXPECT_FALSE(doc->annotations().first().arrowControl);
}

TEST(EditingOperations, SelectToolClearsSelectionShowsTheHintAndFitsACrop)
{
    const auto doc = selecting(mark(EditTool::rectangle, {0, 0}, {10, 10}), 1001, 500);
    // The crop takes the full height and a width of 500 × 16 / 9 = 888.9, rounded to 889; (1001 -
    // 889) / 2 = 56 centres it.
    doc->setCropAspect(CropAspect::landscape);
    doc->selectTool(EditTool::crop);
    EXPECT_FALSE(doc->selectedID());
    EXPECT_EQ(doc->info(), EditTools::hint(EditTool::crop));
    EXPECT_EQ(doc->cropSelection(), QRectF(56, 0, 889, 500));
    doc->setCropSelection(QRectF(1, 1, 5, 5));
    doc->selectTool(EditTool::crop);
    EXPECT_EQ(doc->cropSelection(), QRectF(1, 1, 5, 5)) << "an existing crop stays";
}

TEST(StyleChanges, WidthAndDefaultsWithoutASelection)
{
    const auto doc = document();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    doc->changeStyle(Ink{0, 1, 0, 1}, inf, std::nullopt);
    doc->changeStyle(Ink{0, 1, 0, 1}, nan, std::nullopt);
    EXPECT_EQ(doc->ink(), (Ink{1.0, 0.31, 0.28, 1.0})) << "a bad width drops the whole call";

    struct Case {
        EditTool tool;
        double width, lineWidth, textSize;
    };
    // Line widths are held within 1...40. For text, the width times five becomes the text size, at
    // least 18: 2 gives 10, raised to 18, and 10 gives 50. The default that isn't addressed keeps
    // its 5 or 40.
    for (const Case& c : {Case{EditTool::arrow, 0.5, 1, 40}, Case{EditTool::arrow, 100, 40, 40}, Case{EditTool::text, 2, 5, 18},
                          Case{EditTool::text, 10, 5, 50}}) {
        const auto fresh = document();
        fresh->setTool(c.tool);
        fresh->changeStyle(std::nullopt, c.width, true);
        EXPECT_EQ(fresh->lineWidth(), c.lineWidth);
        EXPECT_EQ(fresh->textSize(), c.textSize);
        EXPECT_TRUE(fresh->shapeFilled());
        EXPECT_TRUE(fresh->undoStack().isEmpty());
    }
}

TEST(StyleChanges, DecisionOrderOnASelectedMark)
{
    Annotation arrow = mark(EditTool::arrow, {0, 0}, {50, 50});
    auto doc = selecting(arrow);
    doc->setInk(Ink{0, 0, 1, 1});
    doc->setInfo(QStringLiteral("before"));
    doc->changeStyle(arrow.ink, std::nullopt, std::nullopt);
    EXPECT_EQ(doc->undoStack().size(), 1) << "the same ink again changes nothing at all";
    EXPECT_EQ(doc->ink(), (Ink{0, 0, 1, 1}));
    EXPECT_EQ(doc->info(), QStringLiteral("before"));

    // An arrow has no use for a fill and stays equal, yet the call still records a step, a message
    // and a new default.
    doc->changeStyle(std::nullopt, std::nullopt, true);
    EXPECT_EQ(doc->undoStack().size(), 2) << "filled on an arrow records a step";
    EXPECT_EQ(doc->annotations().first(), arrow);
    EXPECT_EQ(doc->info(), QStringLiteral("Updated arrow."));
    EXPECT_TRUE(doc->shapeFilled());

    Annotation rect = mark(EditTool::rectangle, {0, 0}, {50, 50});
    doc = selecting(rect);
    // The fill starts out absent, so false is a change and takes a step. The second call finds
    // false already there and takes none.
    doc->changeStyle(std::nullopt, std::nullopt, false);
    EXPECT_EQ(doc->annotations().first().filled, false) << "absent differs from not filled";
    doc->changeStyle(std::nullopt, std::nullopt, false);
    EXPECT_EQ(doc->undoStack().size(), 2);
    doc->changeStyle(Ink{0, 0, 0, 1}, 12, std::nullopt);
    EXPECT_EQ(doc->annotations().first().width, 12);
    EXPECT_EQ(doc->lineWidth(), 12);
    EXPECT_EQ(doc->info(), QStringLiteral("Updated rectangle."));

    Annotation text = mark(EditTool::text, {0, 0}, {300, 20}, 8);
    text.text = QStringLiteral("Words\nmore words");
    text.textStyle = AnnotationTextStyle{};
    doc = selecting(text);
    // The text size goes from 8 × 5 = 40 to 20 × 5 = 100, so the old height of 20 can't hold the
    // two lines. The line width default isn't used for text and stays at 5.
    doc->changeStyle(std::nullopt, 20, std::nullopt);
    const Annotation& refitted = doc->annotations().first();
    EXPECT_EQ(refitted.width, 20);
    EXPECT_EQ(refitted.end.x(), 300) << "the box keeps its width";
    EXPECT_GT(refitted.end.y(), 200) << "and grows to two lines of 100-pixel text";
    EXPECT_EQ(doc->textSize(), 100);
    EXPECT_EQ(doc->lineWidth(), 5);
}

TEST(StyleChanges, ArrowHeadsAndPenSmoothing)
{
    Annotation arrow = mark(EditTool::arrow, {0, 0}, {50, 50});
    auto doc = selecting(arrow);
    doc->changeArrowStyle(ArrowStyle::open);
    EXPECT_EQ(doc->undoStack().size(), 1) << "an absent style counts as open";
    EXPECT_EQ(doc->arrowStyle(), ArrowStyle::open);
    doc->changeArrowStyle(ArrowStyle::solid);
    EXPECT_EQ(doc->annotations().first().arrowStyle, ArrowStyle::solid);
    EXPECT_EQ(doc->info(), QStringLiteral("Updated arrow style."));

    Annotation stroke = mark(EditTool::pen, {0, 0}, {0, 0});
    stroke.points = {{0, 0}, {5, 5}};
    doc = selecting(stroke);
    doc->changePenSmoothing(false);
    EXPECT_EQ(doc->undoStack().size(), 1);
    EXPECT_FALSE(doc->smoothPen());
    doc->changePenSmoothing(true);
    EXPECT_EQ(doc->undoStack().size(), 2);
    EXPECT_EQ(doc->info(), QStringLiteral("Smoothed pen stroke."));
    doc->changePenSmoothing(false);
    EXPECT_EQ(doc->info(), QStringLiteral("Restored original pen stroke."));

    // A line has neither heads nor smoothing, so mark, message and undo stack stay as they are,
    // but the chosen head style is still kept as the default.
    doc = selecting(mark(EditTool::line, {0, 0}, {5, 5}));
    doc->setInfo(QStringLiteral("before"));
    doc->changeArrowStyle(ArrowStyle::doubleEnded);
    doc->changePenSmoothing(true);
    EXPECT_EQ(doc->info(), QStringLiteral("before"));
    EXPECT_EQ(doc->undoStack().size(), 1);
    EXPECT_EQ(doc->arrowStyle(), ArrowStyle::doubleEnded);
}
