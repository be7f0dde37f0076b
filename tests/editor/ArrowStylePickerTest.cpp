/*
 * Checks a set of three exclusive buttons that picks an arrow style. The value changes either
 * through setSelection, which moves the check silently, or through a click, which also emits
 * selectionChanged. Buttons are addressed by their place: 0 is open, 1 is solid and 2 is
 * double-ended.
 */
#include "editor/views/ArrowStylePicker.h"

#include "editor/document/AnnotationStrokes.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

int checkedCount(const ArrowStylePicker& picker)
{
    int count = 0;
    for (const QAbstractButton* button : picker.buttons()) count += button->isChecked();
    return count;
}

} // namespace

TEST(ArrowStylePicker, OffersThreeNamedStylesWithTheSampleArrow)
{
    ArrowStylePicker picker;
    ASSERT_EQ(picker.buttons().size(), 3);
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Arrow style"));
    const QStringList names{QStringLiteral("Outline arrow"), QStringLiteral("Solid arrow"), QStringLiteral("Both ends arrow")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(picker.buttons()[i]->toolTip(), names[i]);
        EXPECT_EQ(picker.buttons()[i]->accessibleName(), names[i]);
    }
    // The sample keeps 4 clear at both ends and runs at half the height, so 31 × 20 gives x 4 to
    // 27 at y 10.
    const Annotation sample = ArrowStylePicker::sample(ArrowStyle::doubleEnded, QSizeF(31, 20));
    EXPECT_EQ(sample.start, QPointF(4, 10));
    EXPECT_EQ(sample.end, QPointF(27, 10));
    EXPECT_EQ(sample.width, 1.5);
    EXPECT_FALSE(AnnotationStrokes::arrow(sample).solidHead.isEmpty());
    EXPECT_TRUE(AnnotationStrokes::arrow(ArrowStylePicker::sample(ArrowStyle::open, QSizeF(31, 20))).solidHead.isEmpty());
}

TEST(ArrowStylePicker, ExactlyOneButtonIsChosenAndPressingWritesTheValue)
{
    ArrowStylePicker picker;
    QSignalSpy written(&picker, &ArrowStylePicker::selectionChanged);
    EXPECT_EQ(checkedCount(picker), 1);
    EXPECT_TRUE(picker.buttons()[1]->isChecked()) << "solid is the default";

    picker.setSelection(ArrowStyle::doubleEnded);
    EXPECT_TRUE(picker.buttons()[2]->isChecked());
    EXPECT_EQ(checkedCount(picker), 1);
    EXPECT_EQ(written.count(), 0) << "a change from outside announces nothing";

    QTest::mouseClick(picker.buttons()[0], Qt::LeftButton);
    EXPECT_EQ(picker.selection(), ArrowStyle::open);
    // The button is already checked, so its state does not change here; the signal has to follow
    // the click, as one tied to the toggle would stay silent.
    QTest::mouseClick(picker.buttons()[0], Qt::LeftButton);
    ASSERT_EQ(written.count(), 2) << "pressing the chosen button writes the same value again";
    EXPECT_EQ(written.last().first().value<ArrowStyle>(), ArrowStyle::open);
    EXPECT_TRUE(picker.buttons()[0]->isChecked()) << "and keeps it chosen";
    EXPECT_EQ(checkedCount(picker), 1);
}
