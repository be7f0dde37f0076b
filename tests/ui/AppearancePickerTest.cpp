// The appearance cards and their miniatures.
#include "ui/AppearancePicker.h"
#include "ui/AppearancePreview.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;

// Checks that the picker's highlight follows the value its owner sets, and that the miniature for
// "system" shows both looks side by side. A click on a card comes out as a selected signal
// carrying the appearance, and the highlight stays where it was until setSelection is called with
// the new value. The miniatures are rendered into images and compared pixel by pixel, the "system"
// one against the plain light and dark ones.
TEST(AppearancePickerTest, ExactlyTheChosenCardIsHighlighted)
{
    AppearancePicker picker(AppAppearance::light);
    picker.resize(600, 120);
    picker.show();
    for (const AppAppearance appearance : allAppAppearances) {
        const bool chosen = appearance == AppAppearance::light;
        EXPECT_EQ(picker.card(appearance)->isChecked(), chosen);
        EXPECT_EQ(picker.cardCheckmark(appearance)->isVisible(), chosen);
        EXPECT_EQ(picker.cardTitle(appearance)->font().weight(), chosen ? QFont::DemiBold : QFont::Normal);
    }
    EXPECT_EQ(picker.cardTitle(AppAppearance::system)->text(), "System");
    EXPECT_EQ(picker.card(AppAppearance::system)->accessibleName(), "System appearance");
    EXPECT_EQ(picker.card(AppAppearance::system)->toolTip(), "Match your computer’s appearance");
    EXPECT_EQ(picker.card(AppAppearance::dark)->toolTip(), "Use dark appearance");
    // The cards share the picker's width evenly; the one pixel of tolerance covers what is left
    // over when 600 does not divide exactly.
    EXPECT_NEAR(picker.card(AppAppearance::light)->width(), picker.card(AppAppearance::dark)->width(), 1);

    // A hidden checkmark keeps its room beside the title.
    const QLabel* title = picker.cardTitle(AppAppearance::dark);
    const QLabel* checkmark = picker.cardCheckmark(AppAppearance::dark);
    EXPECT_GT(checkmark->width(), 0);
    // QRect::right() is the last column inside the title, so adding 1 gives the first column past
    // it, and 6 is the gap.
    EXPECT_EQ(checkmark->x(), title->geometry().right() + 1 + 6);
}

TEST(AppearancePickerTest, PressingWritesTheValueAndTheBindingMovesTheHighlight)
{
    AppearancePicker picker(AppAppearance::system);
    picker.resize(600, 120);
    picker.show();
    QSignalSpy spy(&picker, &AppearancePicker::selected);

    QTest::mouseClick(picker.card(AppAppearance::dark), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(spy.count(), 1);
    // takeFirst empties the spy, so the count of 1 after the second click below stands for one new
    // signal.
    EXPECT_EQ(spy.takeFirst().at(0).value<AppAppearance>(), AppAppearance::dark);
    EXPECT_FALSE(picker.card(AppAppearance::dark)->isChecked()) << "the picker holds no choice of its own";

    picker.setSelection(AppAppearance::dark);
    EXPECT_TRUE(picker.card(AppAppearance::dark)->isChecked());
    EXPECT_FALSE(picker.card(AppAppearance::system)->isChecked());

    QTest::mouseClick(picker.card(AppAppearance::dark), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1) << "the chosen card writes its value again";
    EXPECT_TRUE(picker.card(AppAppearance::dark)->isChecked());
}

TEST(AppearancePreviewTest, SystemSplitsAtHalfTheWidth)
{
    const auto render = [](AppAppearance appearance) {
        AppearancePreview preview(appearance);
        preview.resize(160, 56);
        QImage image(preview.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled before the preview draws over it.
        image.fill(Qt::transparent);
        preview.render(&image);
        return image;
    };
    const QImage light = render(AppAppearance::light);
    const QImage dark = render(AppAppearance::dark);
    const QImage system = render(AppAppearance::system);
    // The content background at the bottom row: white and grey 0.12, whatever the current appearance.
    EXPECT_EQ(light.pixel(40, 55), qRgb(255, 255, 255));
    EXPECT_EQ(light.pixel(150, 55), qRgb(255, 255, 255));
    EXPECT_EQ(dark.pixel(150, 55), qRgb(31, 31, 31));
    // The width of 160 splits at 80: columns 0 to 79 must match the light miniature and columns 80
    // to 159 the dark one, so 79 and 80 are the two sides of the edge.
    EXPECT_EQ(system.pixel(79, 55), light.pixel(79, 55));
    EXPECT_EQ(system.pixel(80, 55), dark.pixel(80, 55));
    EXPECT_EQ(system.pixel(20, 5), light.pixel(20, 5));
    EXPECT_EQ(system.pixel(120, 5), dark.pixel(120, 5));
}
