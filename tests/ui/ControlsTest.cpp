// The shared controls on the offscreen platform: what they report to their owners and what they refuse.
#include "ui/ContentPlaceholder.h"
#include "ui/EditorSection.h"
#include "ui/NumberField.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/Popover.h"
#include "ui/RefreshCoalescer.h"
#include "ui/SegmentedPicker.h"
#include "ui/SliderRow.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// A shown top-level window holding the widgets, for tests that click or type.
struct Window {
    // Declared before the layout, whose initializer needs its address. It owns what the tests add,
    // so they create controls with new and do not delete them.
    QWidget widget;
    QVBoxLayout* layout = new QVBoxLayout(&widget);

    template <typename T>
    T* add(T* child)
    {
        // Adding to the layout makes the window the child's parent, and so its owner.
        layout->addWidget(child);
        return child;
    }

    void show()
    {
        widget.resize(320, 240);
        widget.show();
        // Focus changes and typed keys need an active window. The wait also runs the event loop,
        // so the layout has given the controls their real sizes before a test computes click
        // positions from them.
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    }
};

} // namespace

TEST(PopoverTest, TogglesFromItsAnchor)
{
    Window window;
    auto* anchor = window.add(new QPushButton(QStringLiteral("Style")));
    Popover popover(anchor);
    auto* content = new QVBoxLayout(&popover);
    content->addWidget(new QLabel(QStringLiteral("Text style")));
    // The popover is the connection's context object, so the connection ends with it.
    QObject::connect(anchor, &QPushButton::clicked, &popover, [&] { popover.toggle(anchor); });
    QSignalSpy closed(&popover, &Popover::closed);
    window.show();
    // Through the window system, as a real click comes: Qt hands it to the open popup first.
    const auto clickAnchor = [&] {
        // The click goes to the native window and not to the button, so the point has to be in the
        // window's coordinates.
        const QPoint centre = anchor->mapTo(&window.widget, anchor->rect().center());
        // The real pointer is moved along, so code that asks QCursor for the position gets the
        // place of the click.
        QCursor::setPos(anchor->mapToGlobal(anchor->rect().center()));
        QTest::mouseClick(window.widget.windowHandle(), Qt::LeftButton, {}, centre);
        QApplication::processEvents();
    };

    clickAnchor();
    ASSERT_TRUE(popover.isVisible());
    // The popover opens 6 pixels below the anchor, left edges aligned: for an anchor 30 pixels
    // high, its top is 36 below the anchor's top.
    EXPECT_EQ(popover.pos(), anchor->mapToGlobal(QPoint(0, anchor->height() + 6)));

    // The press on the anchor closes the popup; it must not reach the anchor and open it again.
    clickAnchor();
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed.count(), 1);

    // A third click opens it again, so holding back the closing press must not leave the anchor
    // blocked.
    clickAnchor();
    EXPECT_TRUE(popover.isVisible());
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());
    // Escape reports closed just as a press outside does, once per closing.
    EXPECT_EQ(closed.count(), 2);
}

TEST(SliderRowTest, OneGesturePerDragAndPerKeyStep)
{
    Window window;
    // The range is 16 to 180 in steps of 8, counted from 16; 180 itself is not on a step.
    auto* row = window.add(new SliderRow(QStringLiteral("Padding"), 16, 180, 8, QStringLiteral("px")));
    QSignalSpy began(row, &SliderRow::gestureBegan);
    QSignalSpy ended(row, &SliderRow::gestureEnded);
    QSignalSpy edited(row, &SliderRow::valueEdited);
    // Set after the spies are attached, so a signal caused by showing a value would be counted.
    row->setValue(64);
    window.show();
    EXPECT_EQ(row->valueLabel()->text(), QStringLiteral("64 px"));
    EXPECT_EQ(edited.count(), 0) << "showing a value reports nothing";

    QSlider* slider = row->slider();
    // The handle's approximate place for 64: on a slider 300 pixels wide, 300 * 48 / 164 = 87. The
    // multiplication has to come first, as 48 / 164 alone is 0 in whole numbers.
    const QPoint start(slider->width() * (64 - 16) / (180 - 16), slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    for (int x = start.x() + 10; x <= start.x() + 60; x += 10) QTest::mouseMove(slider, QPoint(x, start.y()));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(start.x() + 60, start.y()));
    // Six moves between press and release still make one gesture, which lets an owner treat the
    // whole drag as one change.
    EXPECT_EQ(began.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    ASSERT_GE(edited.count(), 2) << "the drag writes its intermediate values";
    EXPECT_GT(row->value(), 64);
    // Steps count from the minimum and not from zero, so 16 is taken off first: 64 - 16 = 48 is
    // six steps of 8.
    EXPECT_EQ(std::fmod(row->value() - 16, 8), 0) << "values keep to the step";

    began.clear();
    ended.clear();
    edited.clear();
    // 168 is 16 + 19 * 8, so one step right gives 176, and the next would be 184, past 180.
    row->setValue(168);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(began.count(), 1);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toDouble(), 176) << "the last step that fits in 16...180";
    EXPECT_EQ(ended.count(), 1);
    QTest::keyClick(slider, Qt::Key_Right);
    // The second key press changes no value, so it must not open a gesture either; an empty
    // gesture would look like an edit to the owner.
    EXPECT_EQ(began.count(), 1) << "a step past the end of the range is no edit";
}

TEST(SliderRowTest, HidingTheRowEndsADragOnce)
{
    Window window;
    auto* row = window.add(new SliderRow(QStringLiteral("Size"), 0, 10, 1, QStringLiteral("px")));
    QSignalSpy began(row, &SliderRow::gestureBegan);
    QSignalSpy ended(row, &SliderRow::gestureEnded);
    window.show();
    QSlider* slider = row->slider();
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseMove(slider, QPoint(slider->width() / 2, y));
    // Hidden in the middle of the drag, the row has to end the gesture itself, or an owner would
    // wait for an end that may not come.
    window.widget.hide();
    EXPECT_EQ(ended.count(), 1);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
    EXPECT_EQ(ended.count(), 1) << "a late release ends nothing more";

    // The next drag on the shown row is a gesture of its own.
    window.show();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(2, y));
    // The spies were not cleared, so 2 is the interrupted drag plus this one. A press and release
    // in one place is a gesture too.
    EXPECT_EQ(began.count(), 2);
    EXPECT_EQ(ended.count(), 2);
}

TEST(SliderRowTest, ValueTextDropsTheFraction)
{
    // The value is cut toward zero and not rounded: 64.9 gives 64 where rounding would give 65,
    // and -0.5 gives a plain 0 without a minus sign.
    EXPECT_EQ(SliderRow::valueText(64.9, QStringLiteral("px")), QStringLiteral("64 px"));
    EXPECT_EQ(SliderRow::valueText(-0.5, QStringLiteral("%")), QStringLiteral("0 %"));
    EXPECT_EQ(SliderRow::valueText(80, QStringLiteral("%")), QStringLiteral("80 %"));
}

TEST(NumberFieldTest, ReadsWideAndRefusesInsteadOfClamping)
{
    using Kind = NumberField::Kind;
    // Fixed locales keep the separators, and the numbers inside the refusal sentences, independent
    // of the machine's own settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString whole = QStringLiteral("Enter a whole number from 1 to 32,000.");
    const QString fraction = QStringLiteral("Enter a number from 0 to 1.");
    struct Case {
        QString text;
        Kind kind;
        double minimum, maximum;
        QLocale locale;
        std::optional<double> value;
        QString refusal;
    };
    // Some inputs target the conversion itself: 4294967297 is 2^32 + 1 and would turn into a valid
    // 1 if cut to 32 bits, and 9223372036854775808 is 2^63, one more than a signed 64-bit number
    // holds. "nan" compares false with both bounds, so a plain range check would let it through.
    // Spaces around the number, group separators and a leading plus are accepted, and the German
    // field takes a comma or a point.
    const Case cases[] = {
        {"640", Kind::integer, 1, 32000, english, 640, {}},
        {" 32,000 ", Kind::integer, 1, 32000, english, 32000, {}},
        {"+12", Kind::integer, 1, 32000, english, 12, {}},
        {"4294967297", Kind::integer, 1, 32000, english, std::nullopt, whole},
        {"9223372036854775808", Kind::integer, 1, 32000, english, std::nullopt, whole},
        {"32001", Kind::integer, 1, 32000, english, std::nullopt, whole},
        {"0", Kind::integer, 1, 32000, english, std::nullopt, whole},
        {"12.5", Kind::integer, 1, 32000, english, std::nullopt, whole},
        {"twelve", Kind::integer, 1, 32000, english, std::nullopt, whole},
        {"", Kind::integer, 1, 32000, english, std::nullopt, whole},
        {"0.25", Kind::decimal, 0, 1, english, 0.25, {}},
        {"0,25", Kind::decimal, 0, 1, german, 0.25, {}},
        {"0.25", Kind::decimal, 0, 1, german, 0.25, {}},
        {"1.0000001", Kind::decimal, 0, 1, english, std::nullopt, fraction},
        {"-0.1", Kind::decimal, 0, 1, english, std::nullopt, fraction},
        {"nan", Kind::decimal, 0, 1, english, std::nullopt, fraction},
        {"inf", Kind::decimal, 0, 1e308, english, std::nullopt, QStringLiteral("Enter a number from 0 to 1E+308.")},
    };
    for (const auto& c : cases) {
        const auto reading = NumberField::read(c.text, c.kind, c.minimum, c.maximum, c.locale);
        // A reading has either a value or a refusal: accepted texts expect an empty refusal,
        // refused ones no value.
        EXPECT_EQ(reading.value, c.value) << c.text.toStdString();
        EXPECT_EQ(reading.refusal, c.refusal) << c.text.toStdString();
    }
}

TEST(NumberFieldTest, CommitsOnReturnOrFocusLossAndRestoresARefusedText)
{
    Window window;
    auto* field = window.add(new NumberField(NumberField::Kind::integer, 1, 32000));
    // Set before the first value, because the locale decides that 1200 is written as "1,200".
    field->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* other = window.add(new QPushButton(QStringLiteral("Other")));
    QSignalSpy committed(field, &NumberField::committed);
    QSignalSpy refused(field, &NumberField::refused);
    field->setValue(1200);
    window.show();
    EXPECT_EQ(field->text(), QStringLiteral("1,200"));

    field->setFocus();
    // Selecting everything makes the typed digits replace the old text instead of joining it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("800"));
    field->setValue(1300); // a refresh while the user types leaves the text alone
    EXPECT_EQ(field->text(), QStringLiteral("800"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed.at(0).at(0).toDouble(), 800);

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("4294967297"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(committed.count(), 1);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("Enter a whole number from 1 to 32,000."));
    // The text returns to 1300, the value passed to setValue during typing, and not to the
    // committed 800: committing only reports, and the owner decides what the field is bound to.
    EXPECT_EQ(field->text(), QStringLiteral("1,300")) << "the bound value comes back";

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("90"));
    // Moving the focus inside the same window counts as finishing the edit, just like Return.
    other->setFocus();
    ASSERT_EQ(committed.count(), 2);
    EXPECT_EQ(committed.at(1).at(0).toDouble(), 90);

    field->setFocus();
    other->setFocus();
    // Losing focus commits only after typing; otherwise tabbing through a form would write every
    // field again.
    EXPECT_EQ(committed.count(), 2) << "passing through without an edit commits nothing";
}

TEST(PlainLabelTest, MarkupShowsLiterallyAndElidesWithTheWholeTextAsTooltip)
{
    const QString markup = QStringLiteral("<b>Quarterly</b> report & <img src=x> notes");
    PlainLabel label(markup);
    // At its hinted size the whole text fits, so nothing is elided and no tooltip is needed.
    label.resize(label.sizeHint());
    label.show();
    EXPECT_EQ(label.shownText(), markup);
    EXPECT_TRUE(label.toolTip().isEmpty());

    label.resize(label.sizeHint().width() / 2, label.height());
    EXPECT_TRUE(label.shownText().endsWith(QStringLiteral("…")));
    // Without its last character, the ellipsis, the shown text must be an unchanged beginning of
    // the original.
    EXPECT_TRUE(markup.startsWith(label.shownText().chopped(1)));
    QTextDocument tooltip;
    // Qt may read a tooltip as rich text, so it is parsed as HTML here. The plain text matches the
    // original only if "<", ">" and "&" were escaped; otherwise the tags would vanish.
    tooltip.setHtml(label.toolTip());
    EXPECT_EQ(tooltip.toPlainText(), markup) << "the tooltip shows the text, not its markup";
    // The text property keeps the full text, so whoever reads it does not get the elided form.
    EXPECT_EQ(label.property("text").toString(), markup);
}

// A sentence too long for its lines keeps its every word and the start and file name of its path, whose middle
// goes first; the tooltip has it whole.
TEST(PlainLabelTest, APathTooLongForTheLinesIsShortenedInItsMiddle)
{
    const QString id = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    // A single arg call replaces both places marked %1, so the id stands in the folder and in the
    // file name.
    const QString path = QStringLiteral("/tmp/Vesk-recording-%1/sound-%1.mp4").arg(id);
    // The path comes once near the end of the text and once with another sentence after it, so the
    // shortening cannot rely on the path being last.
    for (const QString& sentence : {QStringLiteral("The disk is full. What was recorded is kept in %1.").arg(path),
                                    QStringLiteral("What was recorded is kept in %1. Free some space.").arg(path)}) {
        SCOPED_TRACE(sentence.toStdString());
        PlainLabel label(sentence);
        label.setMaximumLineCount(2);
        // Two lines of two fifths each hold at most four fifths of the hinted width, so part of
        // the sentence has to go.
        label.resize(label.sizeHint().width() * 2 / 5, 100);
        label.show();
        // Line breaks in the shown text are turned into spaces, so the comparison does not depend
        // on where the lines wrap.
        const QString shown = label.shownText().replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString before = sentence.left(sentence.indexOf(path));
        // The words after the path, starting with its full stop; they must follow ".mp4"
        // unchanged.
        const QString after = sentence.mid(sentence.indexOf(path) + path.size());
        EXPECT_TRUE(shown.startsWith(before + QStringLiteral("/tmp/"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(".mp4") + after)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("…")));
        QTextDocument tooltip;
        tooltip.setHtml(label.toolTip());
        EXPECT_EQ(tooltip.toPlainText(), sentence);
    }
}

// A title carrying a right-to-left override would draw the rest of itself, and whatever a sentence puts
// after it, reversed ("evil\u202Egnp.exe" reads as "evilexe.png").
TEST(PlainLabelTest, OutsideTextCannotReorderWhatFollowsIt)
{
    // Covers the explicit direction marks of Unicode: embeddings, overrides and isolates (U+202A,
    // U+202B, U+202D, U+202E, U+2066 to U+2068) and the two that close them (U+202C, U+2069).
    const QString title = QStringLiteral("Exported evil\u202Egnp.exe\u202C and \u2067ltr\u2069 \u202A\u202B\u202D\u2066\u2068.");
    PlainLabel label(title);
    label.resize(label.sizeHint());
    // Only the marks are removed; letters and spaces stay, which is why a space remains before the
    // final full stop.
    EXPECT_EQ(label.shownText(), QStringLiteral("Exported evilgnp.exe and ltr ."));
    // Marks that only set a neutral's side stay, and so does right-to-left text itself.
    EXPECT_EQ(PlainText::shown(QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F.png")), QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F.png"));
    // Narrowed so that the text is elided and a tooltip appears, since the override must not
    // return through it.
    label.resize(label.sizeHint().width() / 3, label.height());
    QTextDocument tooltip;
    tooltip.setHtml(label.toolTip());
    EXPECT_FALSE(tooltip.toPlainText().contains(QChar(0x202E)));
    // Both steps apply to a button text: the mark is dropped and the "&" doubled.
    EXPECT_EQ(PlainText::label(QStringLiteral("a\u202E&b")), QStringLiteral("a&&b"));
}

TEST(SegmentedPickerTest, AClickAsksAndTheBoundValueAnswers)
{
    Window window;
    auto* picker = window.add(new SegmentedPicker);
    picker->addSegment(QStringLiteral("PNG"));
    picker->addSegment(QStringLiteral("JPEG"));
    // A segment without text shows a symbol, so it needs a name of its own for screen readers.
    picker->addSegment({}, QStringLiteral("xmark"), QStringLiteral("None"));
    QSignalSpy activated(picker, &SegmentedPicker::activated);
    picker->setCurrentIndex(0);
    window.show();
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(picker->segment(2)->accessibleName(), QStringLiteral("None"));
    EXPECT_EQ(picker->segment(2)->property("vesk.symbol").toString(), QStringLiteral("xmark"));

    // A click reports the wanted index and stops there. The owner stores the value and answers
    // with setCurrentIndex, so a choice it refuses does not show as selected.
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 1);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_FALSE(picker->segment(1)->isChecked()) << "only the owner moves the selection";
    picker->setCurrentIndex(1);
    EXPECT_TRUE(picker->segment(1)->isChecked());
    EXPECT_FALSE(picker->segment(0)->isChecked());

    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    // Pressing the selected segment still reports, and it must stay checked although a checkable
    // button would normally switch itself off.
    EXPECT_EQ(activated.count(), 2) << "the current segment asks again";
    EXPECT_TRUE(picker->segment(1)->isChecked());
}

TEST(RefreshCoalescerTest, ManyChangesInOneTurnRefreshOnceAndWriteNothingBack)
{
    Window window;
    auto* slider = window.add(new SliderRow(QStringLiteral("Corners"), 0, 60, 2, QStringLiteral("px")));
    auto* picker = window.add(new SegmentedPicker);
    picker->addSegment(QStringLiteral("Light"));
    picker->addSegment(QStringLiteral("Dark"));
    auto* toggle = window.add(new Switch);
    auto* field = window.add(new NumberField(NumberField::Kind::integer, 0, 500));
    window.show();

    int value = 0;
    int refreshes = 0;
    // The refresh writes into four controls that all report edits, so a setter that emitted an
    // edit signal would feed the refresh back to the owner.
    RefreshCoalescer coalescer(
        [&] {
            ++refreshes;
            slider->setValue(value);
            picker->setCurrentIndex(value % 2);
            toggle->setChecked(value % 2);
            field->setValue(value);
        },
        nullptr);
    // Counts what the controls report as edits; it is connected before the refresh runs, so
    // anything the setters emit would show up here.
    int writes = 0;
    QObject::connect(slider, &SliderRow::valueEdited, [&] { ++writes; });
    QObject::connect(slider, &SliderRow::gestureBegan, [&] { ++writes; });
    QObject::connect(picker, &SegmentedPicker::activated, [&] { ++writes; });
    QObject::connect(toggle, &Switch::clicked, [&] { ++writes; });
    QObject::connect(field, &NumberField::committed, [&] { ++writes; });

    // Fifty requests within one turn of the event loop collapse into a single refresh.
    for (value = 1; value <= 50; ++value) coalescer.schedule();
    // The callback reads the variable when it runs, so the refresh shows this last value and not
    // the one at the time of a schedule call.
    value = 51;
    EXPECT_EQ(refreshes, 0);
    QApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    // The slider has steps of 2 from 0, yet it reports 51: a value set by the owner is kept as it
    // is, and not moved to a step.
    EXPECT_EQ(slider->value(), 51);
    // 51 % 2 is 1, so the second segment and the switch are both on.
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(field->text(), QStringLiteral("51"));
    EXPECT_EQ(writes, 0);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(writes, 1) << "a user's click does report";
    // The click reported an edit but scheduled nothing, and the earlier requests were used up by
    // the one refresh.
    EXPECT_FALSE(coalescer.pending());
}

TEST(EditorSectionTest, NarrowContentStillSpansTheWidth)
{
    auto* content = new QLabel(QStringLiteral("x"));
    EditorSection section(QStringLiteral("Frame"), content);
    section.resize(268, section.sizeHint().height());
    section.show();
    // Lets the layout place the children before their positions are read.
    QApplication::processEvents();
    EXPECT_EQ(section.titleLabel()->geometry().topLeft(), QPoint(20, 20));
    EXPECT_EQ(section.titleLabel()->font().pixelSize(), 12);
    EXPECT_EQ(section.titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(content->x(), 20);
    // bottom() is the last row inside the title, so 1 is added to get past it; 14 is the gap above
    // the content.
    EXPECT_EQ(content->y(), section.titleLabel()->geometry().bottom() + 1 + 14);
    // The margins of 20 on both sides leave 228 of the 268 pixels, and the label fills them
    // although its "x" needs far fewer.
    EXPECT_EQ(content->width(), 268 - 40);
}

TEST(SymbolsTest, EveryKnownSymbolShowsWithoutAnIconTheme)
{
    // Emptying the theme paths and name rules out the desktop's icons, so what is drawn has to
    // come from the program itself.
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QString());
    for (const QString& name : Symbols::known()) {
        EXPECT_TRUE(Symbols::bundled(name)) << name.toStdString();
        const QPixmap pixmap = Symbols::pixmap(name, 16, Qt::black);
        // Stops the test here, since the pixel count below would say nothing about a missing
        // picture.
        ASSERT_FALSE(pixmap.isNull()) << name.toStdString();
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Adds 1 for each pixel more than half opaque, so faint edge pixels do not count as
            // drawing.
            for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
        }
        EXPECT_GT(inked, 6) << name.toStdString() << " draws something";
    }
    QLabel label;
    Symbols::apply(&label, QStringLiteral("photo"), 20);
    EXPECT_EQ(label.property("vesk.symbol").toString(), QStringLiteral("photo"));
    EXPECT_FALSE(label.pixmap().isNull());

    // A label's symbol takes its text colour again when the look changes after it was made.
    const auto ink = [&label] {
        const QImage image = label.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only a fully opaque pixel shows the exact colour; smoothed edge pixels may be
                // off after rounding. If there is none, the invalid colour returned below fails
                // the comparison.
                if (qAlpha(image.pixel(x, y)) == 255) return QColor(image.pixel(x, y));
            }
        }
        return QColor();
    };
    QWidget window;
    // As a child the label inherits the window's palette, so the new text colour reaches it
    // through its parent and without a second Symbols::apply.
    label.setParent(&window);
    QPalette dark = window.palette();
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    window.setPalette(dark);
    EXPECT_EQ(ink(), QColor(0xee, 0xee, 0xee));
    // The window was declared after the label, so it is destroyed first and would delete its
    // children, the label on the stack among them. Taking the label out beforehand prevents that.
    label.setParent(nullptr);
}

TEST(ContentPlaceholderTest, ShowsSymbolTitleAndDescription)
{
    ContentPlaceholder placeholder;
    placeholder.setContent(QStringLiteral("star"), QStringLiteral("No favorites yet"),
                     QStringLiteral("Star a capture to keep it here."));
    // The property names the symbol, so the choice can be checked without comparing pictures; the
    // pixmap check then shows that it was drawn.
    EXPECT_EQ(placeholder.symbolLabel()->property("vesk.symbol").toString(), QStringLiteral("star"));
    EXPECT_FALSE(placeholder.symbolLabel()->pixmap().isNull());
    EXPECT_EQ(placeholder.titleLabel()->text(), QStringLiteral("No favorites yet"));
    EXPECT_EQ(placeholder.descriptionLabel()->text(), QStringLiteral("Star a capture to keep it here."));
}
