/*
 * Checks that the toolbar and the capture model stay in step in both directions. Clicks and menu
 * actions on the toolbar change the model, and changes made on the model show up in the toolbars
 * built on it. The fixture counts the model's change notices and the confirmations, so a test can
 * tell one notice from several. The last test places a toolbar inside a selection view and samples
 * rendered pixels, because styling from the host could alter its look without changing any state.
 */
#include "capture/SelectionView.h"
#include "capture/allinone/UnifiedCaptureConfirmStyle.h"
#include "capture/allinone/UnifiedCaptureModel.h"
#include "capture/allinone/UnifiedCaptureToolbar.h"
#include "ui/Brand.h"
#include "ui/ColorScheme.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/PullDownButton.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

const FrozenDisplay toolbarDisplay(1, QRectF(0, 0, 1280, 720), 1);

// The model is declared before the toolbar that refers to it, so it is built first and destroyed
// last.
class UnifiedCaptureToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set after the toolbar is built, and the toolbar still follows the model, so its own
        // updates do not hang on this callback.
        model.changed = [this] { ++changes; };
    }

    // Looks a widget up by the text it shows now and returns null if there is none. The confirm
    // button is relabelled when the kind changes, so the text to ask for depends on the model's
    // current kind.
    template<typename T>
    T* named(const UnifiedCaptureToolbar& toolbar, const QString& text) const
    {
        for (T* widget : toolbar.findChildren<T*>()) {
            if (widget->text() == text) return widget;
        }
        return nullptr;
    }
    QStringList shownChecks(const UnifiedCaptureToolbar& toolbar) const
    {
        QStringList shown;
        for (const QCheckBox* box : toolbar.findChildren<QCheckBox*>()) {
            // The toolbar itself is not shown here, so isVisible() would be false for each box.
            // isVisibleTo() asks whether the box would appear if the toolbar did.
            if (box->isVisibleTo(&toolbar)) shown.append(box->text());
        }
        return shown;
    }

    UnifiedCaptureModel model{{toolbarDisplay}, {}, UnifiedCaptureOptions{}};
    int changes = 0;
    int confirms = 0;
    UnifiedCaptureToolbar toolbar{model, [this] { ++confirms; }};
};

} // namespace

TEST_F(UnifiedCaptureToolbarTest, ShowsTheOptionsOfTheChosenKind)
{
    toolbar.resize(690, 80);
    QStringList kinds;
    for (const QToolButton* button : toolbar.findChildren<QToolButton*>()) {
        // The search by base type also finds the pull-down buttons, which are left out to keep
        // only the kinds.
        if (!qobject_cast<const PullDownButton*>(button)) kinds.append(button->text());
    }
    EXPECT_EQ(kinds, QStringList({"Screenshot", "Recording", "Text / QR", "Scrolling"}));
    EXPECT_TRUE(MarkupButtonStyle::of(named<QToolButton>(toolbar, QStringLiteral("Screenshot")))->selected());
    EXPECT_EQ(Theme::schemeOf(&toolbar), ColorScheme::dark);
    EXPECT_TRUE(shownChecks(toolbar).isEmpty());
    EXPECT_FALSE(toolbar.findChild<QComboBox*>()->isVisibleTo(&toolbar));

    // No delay, audio on and microphone off: the two boxes differ, so swapping them would show.
    model.setOptions({0, true, false});
    QTest::mouseClick(named<QToolButton>(toolbar, QStringLiteral("Recording")), Qt::LeftButton);
    EXPECT_EQ(model.kind(), UnifiedCaptureKind::recording);
    EXPECT_EQ(shownChecks(toolbar), QStringList({"Audio", "Mic"}));
    EXPECT_TRUE(named<QCheckBox>(toolbar, QStringLiteral("Audio"))->isChecked());
    EXPECT_FALSE(named<QCheckBox>(toolbar, QStringLiteral("Mic"))->isChecked());
    EXPECT_TRUE(MarkupButtonStyle::of(named<QToolButton>(toolbar, QStringLiteral("Recording")))->selected());
    EXPECT_FALSE(MarkupButtonStyle::of(named<QToolButton>(toolbar, QStringLiteral("Screenshot")))->selected());

    // A check box writes through the model, which tells the overlay.
    changes = 0;
    named<QCheckBox>(toolbar, QStringLiteral("Mic"))->click();
    EXPECT_TRUE(model.options().microphone);
    EXPECT_EQ(changes, 1);

    // Scrolling: the direction and Auto instead, and only Area can be chosen.
    model.chooseScope(UnifiedCaptureScope::window);
    model.chooseKind(UnifiedCaptureKind::scrolling);
    EXPECT_EQ(shownChecks(toolbar), QStringList({"Auto"}));
    auto* axis = toolbar.findChild<QComboBox*>();
    EXPECT_TRUE(axis->isVisibleTo(&toolbar));
    EXPECT_EQ(axis->currentText(), QStringLiteral("Vertical"));
    const auto pullDowns = toolbar.findChildren<PullDownButton*>();
    ASSERT_EQ(pullDowns.size(), 2);
    EXPECT_EQ(pullDowns[0]->text(), QStringLiteral("Area"));
    QStringList enabledScopes;
    // The other scopes stay in the menu but are disabled, so the enabled items are what counts.
    for (const QAction* item : pullDowns[0]->pullDownMenu()->actions()) {
        if (item->isEnabled()) enabledScopes.append(item->text());
    }
    EXPECT_EQ(enabledScopes, QStringList{QStringLiteral("Area")});
    // Falling back to Area selects no rectangle, so there is no request to start yet.
    EXPECT_EQ(named<QPushButton>(toolbar, QStringLiteral("Start scrolling"))->isEnabled(), false);
}

TEST_F(UnifiedCaptureToolbarTest, CountdownLabelsAndItems)
{
    // The scope's pull-down comes first and the countdown second, in the order they sit in the
    // toolbar.
    const auto countdown = toolbar.findChildren<PullDownButton*>().at(1);
    EXPECT_EQ(countdown->text(), QStringLiteral("Off"));
    QStringList items;
    for (const QAction* item : countdown->pullDownMenu()->actions()) items.append(item->text());
    EXPECT_EQ(items, QStringList({"No delay", "3 seconds", "5 seconds", "10 seconds"}));
    // Triggers the action without opening the menu. The button shows a short form of the choice,
    // 10s for "10 seconds" and Off for "No delay".
    countdown->pullDownMenu()->actions().at(3)->trigger();
    EXPECT_EQ(model.options().delay, 10);
    EXPECT_EQ(countdown->text(), QStringLiteral("10s"));
    EXPECT_EQ(changes, 1);
}

TEST_F(UnifiedCaptureToolbarTest, ConfirmWaitsForAValidRequestAndCopiesFollowTheModel)
{
    // A second toolbar on the same model, to show that a change reaches both.
    UnifiedCaptureToolbar other(model, [] {});
    // The pointer is kept because this same button is later labelled "Start recording", and a
    // search by the old text would then find nothing.
    auto* confirm = named<QPushButton>(toolbar, QStringLiteral("Capture screenshot"));
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(UnifiedCaptureConfirmStyle::foreground(false), Theme::withAlpha(Qt::white, 0.4));
    EXPECT_EQ(UnifiedCaptureConfirmStyle::background(false, false), Theme::withAlpha(Qt::white, 0.07));

    // A recording area too small gives no request.
    model.chooseKind(UnifiedCaptureKind::recording);
    // A rectangle is selected, but 1.5 points is too narrow to record, so a selection alone must
    // not enable the button.
    model.select(QRectF(10, 10, 1.5, 40), toolbarDisplay);
    EXPECT_FALSE(named<QPushButton>(toolbar, QStringLiteral("Start recording"))->isEnabled());
    EXPECT_TRUE(MarkupButtonStyle::of(named<QToolButton>(other, QStringLiteral("Recording")))->selected());

    model.select(QRectF(10, 10, 300, 200), toolbarDisplay);
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_EQ(UnifiedCaptureConfirmStyle::foreground(true), Brand::ink());
    EXPECT_EQ(UnifiedCaptureConfirmStyle::background(true, true), Theme::withAlpha(Brand::mint(), 0.75));
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(confirms, 1);
}

// The overlay's heads-up area styles its own controls; the toolbar inside it keeps its dark look.
TEST_F(UnifiedCaptureToolbarTest, InsideTheOverlayItKeepsItsLook)
{
    SelectionView view;
    view.resize(1280, 720);
    auto* hosted = new UnifiedCaptureToolbar(model, [] {});
    view.installAccessory(hosted, 80, 690);
    // Colours are sampled from rendered widgets, so the view is shown and its events handled
    // before anything is grabbed.
    view.show();
    model.select(QRectF(10, 10, 300, 200), toolbarDisplay);
    QApplication::processEvents();

    // Samples halfway across but only a quarter of the way down, to land on the background above
    // the label instead of on a letter.
    const auto centre = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 4);
    };
    auto* confirm = named<QPushButton>(*hosted, QStringLiteral("Capture screenshot"));
    ASSERT_TRUE(confirm && confirm->isEnabled());
    EXPECT_EQ(centre(confirm).rgb(), Brand::mint().rgb());
    const auto pullDowns = hosted->findChildren<PullDownButton*>();
    // Lightness runs from 0 to 255, so the two bounds ask for a clearly dark button and clearly
    // light text without fixing exact shades.
    EXPECT_LT(centre(pullDowns[0]).lightness(), 100);
    EXPECT_GT(hosted->palette().color(QPalette::WindowText).lightness(), 200);
}
