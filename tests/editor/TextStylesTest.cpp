/*
 * Checks how text boxes are measured, drawn and restyled. The layout tests fit annotations without
 * a document and compare their bounds, or ask the style and the layout directly. The drawing test
 * renders boxes onto flat grey and judges the pixels. The style tests drive an EditorDocument,
 * mostly one that already holds a selected text box, and compare its undo steps, message, selected
 * box and defaults for new text around each change.
 */
#include "RenderFixtures.h"

#include "editor/document/AnnotationTextDrawing.h"
#include "editor/document/AnnotationTextLayout.h"
#include "editor/document/TextAppearanceLook.h"

#include <QFontInfo>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// The width carries the text size, five units to one: width 8 is size 40, and size 80 comes back
// as width 16 in SizeChangesRefitTheBox. Passing std::nullopt makes a box without a style, which
// has a taller minimum height.
Annotation textBox(const QString& words, std::optional<AnnotationTextStyle> style = AnnotationTextStyle{}, double width = 8)
{
    // Both points are the same, so the size that the tests measure comes from fittingText and not
    // from the mark.
    Annotation a = mark(EditTool::text, {10, 10}, {10, 10}, width);
    a.text = words;
    a.textStyle = style;
    a.ink = Ink{0, 0, 0, 1};
    return a;
}

// A width of 400 leaves room for each short test word at size 40, so the height depends on the
// line breaks alone and not on wrapping.
double fittedHeight(const Annotation& a)
{
    return a.fittingText(std::nullopt, 400).textBounds().height();
}

// A document with one selected text box and the select tool.
std::unique_ptr<EditorDocument> withSelectedText(AnnotationTextStyle style = {})
{
    auto doc = document(400, 300);
    // The box is fitted before it is added, so the document starts with exactly one undo step, on
    // which the step counts below rely.
    doc->add(textBox(QStringLiteral("Hello"), style).fittingText(std::nullopt, 200));
    doc->setTool(EditTool::select);
    doc->setSelectedID(doc->annotations().front().id);
    return doc;
}

QKeyEvent key(Qt::Key code, Qt::KeyboardModifiers modifiers)
{
    return QKeyEvent(QEvent::KeyPress, code, modifiers);
}

} // namespace

TEST(TextLayout, EachLineBreakAddsExactlyOneLineHeight)
{
    for (const auto& style : {std::optional<AnnotationTextStyle>{}, std::optional<AnnotationTextStyle>{AnnotationTextStyle{}}}) {
        // One line may still be within the minimum height of a box without a style; two are not.
        const double one = fittedHeight(textBox(QStringLiteral("one"), style));
        const double two = fittedHeight(textBox(QStringLiteral("one\ntwo"), style));
        const double three = fittedHeight(textBox(QStringLiteral("one\ntwo\nthree"), style));
        const double four = fittedHeight(textBox(QStringLiteral("one\ntwo\nthree\nfour"), style));
        EXPECT_GT(two, one);
        // Comparing growth instead of whole heights cancels whatever surrounds the text: if the
        // box is p + n lines high, both differences leave one line.
        EXPECT_NEAR(four - three, three - two, 1);
        EXPECT_EQ(fittedHeight(textBox(QString(), style)), one) << "an empty text is one line high";
        EXPECT_EQ(fittedHeight(textBox(QStringLiteral("one\n"), style)), two) << "a final line feed starts a line";
    }
}

TEST(TextLayout, NarrowBoxesWrapWordsAndSizesStayWithinTheirLimits)
{
    // At width 120 these words must wrap, while at 2000 they fit on one line, so the same text has
    // to come out taller in the narrow box.
    const Annotation words = textBox(QStringLiteral("several words that need more than one line"));
    EXPECT_GT(words.fittingText(std::nullopt, 120).textBounds().height(), words.fittingText(std::nullopt, 2000).textBounds().height());
    // A fitted box takes the width asked for, not the width of its words, and keeps it from 48 to
    // 32000: 100000 is cut to 32000, and 1 below is raised to 48.
    EXPECT_EQ(words.fittingText(std::nullopt, 100000).textBounds().width(), 32000);
    const Annotation tiny = textBox(QStringLiteral("a"), AnnotationTextStyle{}, 1).fittingText(std::nullopt, 1);
    EXPECT_EQ(tiny.textBounds().width(), 48);
    // Width 1 means size 5, whose single line is lower than the minimum, so this checks the floor
    // of 20 for a styled box; the next check wants 60 without a style.
    EXPECT_GE(tiny.textBounds().height(), 20);
    EXPECT_GE(textBox(QStringLiteral("a"), std::nullopt, 1).fittingText(std::nullopt, 1).textBounds().height(), 60);
}

TEST(TextLayout, FontsFollowTypefaceWeightAndSize)
{
    AnnotationTextStyle style;
    // QFontInfo tells which font was really matched, not which was requested, so a silent
    // substitute for a missing face fails here.
    const QFontInfo semibold(style.font(40));
    EXPECT_EQ(semibold.family(), QStringLiteral("Inter")) << "Inter is installed and preferred";
    EXPECT_EQ(semibold.weight(), QFont::DemiBold) << "a real SemiBold face";
    style.weight = TextWeight::medium;
    EXPECT_EQ(QFontInfo(style.font(40)).weight(), QFont::Medium);
    style.typeface = TextTypeface::mono;
    // Only the fixed pitch is checked, so the test does not depend on which monospaced family is
    // installed.
    EXPECT_TRUE(QFontInfo(style.font(40)).fixedPitch());
    // Sizes are image pixels: twice the size, twice the line.
    const auto lineHeight = [](double size) {
        AnnotationTextAttributes attributes;
        attributes.font = AnnotationTextStyle{}.font(size);
        return AnnotationTextLayout(QStringLiteral("x"), attributes, 1000).height();
    };
    // The ratio is compared because the absolute line height depends on the font's own metrics;
    // the tolerance leaves room for rounding.
    EXPECT_NEAR(lineHeight(80) / lineHeight(40), 2.0, 0.05);
    EXPECT_GT(lineHeight(40), 40) << "a line is taller than the font size";
}

TEST(TextLayout, ItalicUsesARealFaceAndTheOtherAttributesFollowTheStyle)
{
    AnnotationTextStyle style;
    style.italic = true;
    style.underline = true;
    style.alignment = TextAlignment::right;
    style.appearance = TextAppearance::outline;
    // The argument is a scale on top of the size: width 8 gives 40, and scale 2 makes it the 80
    // expected below.
    const AnnotationTextAttributes attributes = textBox(QStringLiteral("x"), style).textAttributes(2);
    EXPECT_TRUE(attributes.font.italic());
    // A slant added to a face that is already italic would tilt the letters twice, so none may be
    // set here.
    EXPECT_EQ(attributes.obliqueness, 0) << "the face has an italic of its own";
    EXPECT_TRUE(attributes.font.underline());
    EXPECT_EQ(attributes.alignment, Qt::AlignRight);
    EXPECT_EQ(attributes.font.pointSizeF(), 80);
    ASSERT_TRUE(attributes.outline);
    EXPECT_EQ(attributes.outline->widthPercent, -4);
    style.appearance = TextAppearance::shadow;
    // Width 20 at scale 1 is size 100, and the blur and offset expected below belong to that size.
    const auto shadow = textBox(QStringLiteral("x"), style, 20).textAttributes(1).shadow;
    ASSERT_TRUE(shadow);
    EXPECT_DOUBLE_EQ(shadow->blurRadius, 12);
    EXPECT_DOUBLE_EQ(shadow->offset.y(), -7);
}

TEST(TextDrawing, AppearancesDrawTheirBoxOutlineAndShadow)
{
    // Grey 128 lies between the two thresholds used below, over 250 for white and under 100 for
    // dark, so untouched background counts as neither.
    QImage grey(300, 120, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(128, 128, 128));
    AnnotationTextStyle style;
    style.appearance = TextAppearance::marker;
    Annotation marker = textBox(QStringLiteral("Hi"), style).fittingText(std::nullopt, 200);
    // textBox gives black ink, so the ink that goes with the marker look has to be set by hand.
    marker.ink = TextAppearanceLook::ink(TextAppearance::marker);
    const QImage filled = drawn({marker}, grey);
    // The sample lies just inside the lower left of the box, clear of the letters, so it shows the
    // fill and not a glyph.
    EXPECT_TRUE(near(at(filled, 13, int(marker.textBounds().bottom()) - 3), QColor::fromRgbF(1.00f, 0.88f, 0.36f)));

    // The lambda changes the shared style before it builds each box, so the three images differ in
    // nothing but the appearance.
    const auto colours = [&](TextAppearance appearance) {
        style.appearance = appearance;
        Annotation a = textBox(QStringLiteral("HH"), style, 12).fittingText(std::nullopt, 250);
        a.ink = Ink{1, 1, 1, 1};
        const QImage image = drawn({a}, grey);
        int white = 0;
        int black = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = at(image, x, y);
                white += c.red() > 250 && c.green() > 250;
                black += c.red() < 100;
            }
        }
        return std::pair{white, black};
    };
    const auto plain = colours(TextAppearance::plain);
    const auto outlined = colours(TextAppearance::outline);
    const auto shadowed = colours(TextAppearance::shadow);
    EXPECT_GT(plain.first, 100);
    // Smoothed edges of white letters blend with grey 128 and never get darker than it, so a
    // single dark pixel would mean that something else was drawn.
    EXPECT_EQ(plain.second, 0);
    EXPECT_GT(outlined.second, 100) << "a black stroke around the white glyphs";
    // The stroke covers part of each letter, so fewer fully white pixels remain than in the plain
    // drawing.
    EXPECT_LT(outlined.first, plain.first);
    EXPECT_GT(shadowed.second, 100) << "a dark shadow beneath";
}

TEST(TextStyles, ControlKeysToggleBoldItalicAndUnderline)
{
    const auto doc = withSelectedText();
    EXPECT_TRUE(doc->handleTextStyleKey(key(Qt::Key_B, Qt::ControlModifier)));
    EXPECT_EQ(doc->currentTextStyle().weight, TextWeight::bold);
    EXPECT_TRUE(doc->handleTextStyleKey(key(Qt::Key_B, Qt::ControlModifier)));
    // The default weight is semibold, so the first press gives bold and the second gives regular;
    // toggling does not return to the semibold it began with.
    EXPECT_EQ(doc->currentTextStyle().weight, TextWeight::regular);
    EXPECT_TRUE(doc->handleTextStyleKey(key(Qt::Key_I, Qt::ControlModifier)));
    EXPECT_TRUE(doc->handleTextStyleKey(key(Qt::Key_U, Qt::ControlModifier)));
    EXPECT_TRUE(doc->currentTextStyle().italic);
    EXPECT_TRUE(doc->currentTextStyle().underline);
    EXPECT_EQ(doc->undoStack().size(), 5) << "the add and one step per key";

    // An extra modifier or a key without a style meaning must return false and leave the text
    // alone, and so must Ctrl+B once nothing is selected.
    EXPECT_FALSE(doc->handleTextStyleKey(key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_FALSE(doc->handleTextStyleKey(key(Qt::Key_X, Qt::ControlModifier)));
    doc->setSelectedID(std::nullopt);
    EXPECT_FALSE(doc->handleTextStyleKey(key(Qt::Key_B, Qt::ControlModifier)));
}

TEST(TextStyles, DarkAppearanceSetsWhiteInkInOneStepAndBecomesTheDefault)
{
    const auto doc = withSelectedText();
    const qsizetype steps = doc->undoStack().size();
    doc->applyTextAppearance(TextAppearance::dark);
    // This reference points into the document's own list, so it is not used after undo; the last
    // check asks for the box again.
    const Annotation& box = doc->annotations().front();
    EXPECT_EQ(box.ink, (Ink{1, 1, 1, 1}));
    EXPECT_EQ(box.textStyle->appearance, TextAppearance::dark);
    // Ink and appearance change together, so one undo takes back both and the box never stays
    // white without its dark look.
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
    EXPECT_EQ(doc->info(), QStringLiteral("Updated text style. Double-click to edit the words."));
    EXPECT_EQ(doc->textStyle().appearance, TextAppearance::dark);
    EXPECT_EQ(doc->ink(), (Ink{1, 1, 1, 1}));
    doc->undo();
    EXPECT_EQ(doc->annotations().front().ink, (Ink{0, 0, 0, 1}));
}

TEST(TextStyles, UnchangedStylesAndRefusedStatesChangeNothing)
{
    const auto doc = withSelectedText();
    const qsizetype steps = doc->undoStack().size();
    const QString info = doc->info();
    // Semibold is already the weight and 40 already the size of width 8, so both calls leave the
    // box as it is and must add neither an undo step nor a message.
    doc->changeTextStyle([](AnnotationTextStyle& s) { s.weight = TextWeight::semibold; }, std::nullopt, std::nullopt);
    doc->changeTextStyle([](AnnotationTextStyle&) {}, std::nullopt, 40);
    EXPECT_EQ(doc->undoStack().size(), steps);
    EXPECT_EQ(doc->info(), info);

    doc->setProcessingPixels(true);
    doc->applyTextAppearance(TextAppearance::dark);
    EXPECT_EQ(doc->annotations().front().textStyle->appearance, TextAppearance::plain);
    // Processing is switched off again first, so that the infinite size itself has to be the
    // reason for the next refusal.
    doc->setProcessingPixels(false);
    doc->changeTextStyle([](AnnotationTextStyle&) {}, std::nullopt, std::numeric_limits<double>::infinity());
    EXPECT_EQ(doc->undoStack().size(), steps);

    // With the text tool and nothing selected only the default for new text changes.
    const auto fresh = document();
    fresh->setTool(EditTool::text);
    // Size 500 is cut to the upper limit of 200. Defaults for new text are not part of the undo
    // history, so the stack stays empty.
    fresh->changeTextStyle([](AnnotationTextStyle& s) { s.typeface = TextTypeface::serif; }, std::nullopt, 500);
    EXPECT_EQ(fresh->textStyle().typeface, TextTypeface::serif);
    EXPECT_EQ(fresh->textSize(), 200);
    EXPECT_TRUE(fresh->undoStack().isEmpty());
    fresh->setTool(EditTool::arrow);
    fresh->changeTextStyle([](AnnotationTextStyle& s) { s.typeface = TextTypeface::mono; }, std::nullopt, std::nullopt);
    EXPECT_EQ(fresh->textStyle().typeface, TextTypeface::serif) << "refused without the text tool";
}

TEST(TextStyles, SizeChangesRefitTheBox)
{
    const auto doc = withSelectedText();
    const double before = doc->annotations().front().textBounds().height();
    // The size is stored as width 80 / 5 = 16, and the box is fitted again in the same call;
    // otherwise the larger text would keep the old height.
    doc->changeTextStyle([](AnnotationTextStyle&) {}, std::nullopt, 80);
    EXPECT_EQ(doc->currentTextSize(), 80);
    EXPECT_EQ(doc->annotations().front().width, 16);
    EXPECT_GT(doc->annotations().front().textBounds().height(), before);
    EXPECT_EQ(doc->textSize(), 80);
}
