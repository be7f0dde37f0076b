/*
 * Checks how a PlayerView shows and drives a media::Player that belongs to the fixture and
 * outlives the views. SetUp writes a short clip, loads it and waits until its first picture and
 * its duration are known, since the tests read pixels and the scrubber's range. The tests attach a
 * view with setPlayer, act on it through calls, buttons, the slider, pointer events or keys, and
 * read the result from the player's rate and time or from a grab of the view. The clock is a
 * ManualClock that no test moves, so the picture changes by seeking and not by passing time.
 */
#include "platform/media/ManualClock.h"
#include "platform/media/Player.h"
#include "recording/views/PlayerView.h"
#include "support/Eventually.h"
#include "support/MediaFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::eventually;
using test::MediaFixture;

// A 16:9 clip of three seconds on a player stepped by hand, showing its first picture.
class PlayerViewing : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaFixture fixture;
        fixture.size = QSize(160, 90);
        fixture.frames = 90;
        player.replaceCurrentItem(std::make_shared<media::PlayerItem>(fixture.write(dir.filePath(QStringLiteral("wide.mp4")))));
        ASSERT_TRUE(eventually([&] { return !player.currentFrame().isNull() && player.currentItem()->duration().isValid(); }));
    }

    QTemporaryDir dir;
    std::shared_ptr<media::ManualClock> clock = std::make_shared<media::ManualClock>();
    media::Player player{clock};
};

TEST_F(PlayerViewing, AWidePictureInASquareViewHasBlackBars)
{
    PlayerView view;
    view.setPlayer(&player);
    view.resize(320, 320);
    const QImage shot = view.grab().toImage();
    // 320 × 180 in the middle; 70 rows of black above it.
    EXPECT_EQ(shot.pixelColor(160, 30), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(10, 69), QColor(Qt::black));
    const QColor mark = shot.pixelColor(60, 90); // the picture's red mark, its top left just below the bar
    // The picture has been through video encoding, so the mark is tested for being mostly red and
    // not for an exact colour.
    EXPECT_GT(mark.red(), 200);
    EXPECT_LT(mark.green(), 60);
    EXPECT_NE(shot.pixelColor(160, 110), QColor(Qt::black));
}

TEST_F(PlayerViewing, TheSamePlayerAgainChangesNothingAndRemovalPausesAndLetsGo)
{
    auto view = std::make_unique<PlayerView>();
    view->setPlayer(&player);
    player.play();
    int rateChanges = 0;
    QObject::connect(&player, &media::Player::rateChanged, [&] { ++rateChanges; });
    view->setPlayer(&player);
    EXPECT_EQ(player.rate(), 1);
    EXPECT_EQ(rateChanges, 0);

    media::Player other(clock);
    // A switch to another player leaves the old one running, while detach() and destroying the
    // view both pause the one they held; the lines below check all three.
    view->setPlayer(&other);
    EXPECT_EQ(view->player(), &other);
    EXPECT_EQ(player.rate(), 1) << "switching players leaves the old one as it is";

    view->setPlayer(&player);
    view->detach();
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(view->player(), nullptr);

    view->setPlayer(&player);
    player.play();
    view.reset();
    EXPECT_EQ(player.rate(), 0);
}

TEST_F(PlayerViewing, ControlsDriveThePlayerUnlessDisabled)
{
    PlayerView view;
    view.setPlayer(&player);
    view.resize(480, 270);
    auto* play = view.findChildren<QToolButton*>().value(0);
    ASSERT_NE(play, nullptr);
    play->click();
    EXPECT_EQ(player.rate(), 1);
    play->click();
    EXPECT_EQ(player.rate(), 0);

    auto* scrubber = view.findChild<QSlider*>(QStringLiteral("playerScrubber"));
    ASSERT_NE(scrubber, nullptr);
    // 90 frames last three seconds, so the clip runs at 30 a second and the scrubber counts
    // milliseconds: position 2000 is two seconds, which is picture 60.
    EXPECT_EQ(scrubber->maximum(), 3000);
    // Pressing, moving and letting go follow the order of a real drag; the player has to reach the
    // new time after the slider is released.
    scrubber->setSliderDown(true);
    scrubber->setSliderPosition(2000);
    scrubber->setSliderDown(false);
    ASSERT_TRUE(eventually([&] { return MediaFixture::indexOf(player.currentFrame()) == 60; }));
    EXPECT_EQ(player.currentTime(), media::Time(2, 1));

    view.setEnabled(false);
    // The button is a child of the view and is disabled with it, and click() does nothing on a
    // disabled button, so the rate stays 0.
    play->click();
    EXPECT_EQ(player.rate(), 0);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(MediaFixture::indexOf(shot.copy(0, 0, 480, 270)), 60) << "a disabled view still shows the picture";
}

TEST_F(PlayerViewing, FullScreenSharesThePlayerAndControlsHideWhilePlaying)
{
    PlayerView view;
    view.setPlayer(&player);
    view.resize(480, 270);
    view.show();
    auto* controls = view.findChild<QWidget*>(QStringLiteral("playerControls"));
    ASSERT_NE(controls, nullptr);

    // Playing, the controls go after a moment without pointer movement; a move brings them back.
    player.play();
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_TRUE(controls->isVisible());
    ASSERT_TRUE(eventually([&] { return !controls->isVisible(); }));
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_TRUE(controls->isVisible());
    player.pause();

    // Paused, they stay while the pointer is over the picture and go with it: what they cover shows again.
    QCoreApplication::sendEvent(&view, &move);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(controls->isVisible());
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(controls->isVisible());

    // Full screen is a second view of the same player; Escape closes it and the inline view keeps the player.
    const QList<QToolButton*> buttons = view.findChildren<QToolButton*>();
    buttons.last()->click();
    PlayerView* copy = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The full-screen copy is a window of its own and not a child of the inline view, so it is
        // searched for among the application's top-level windows; isFullScreenCopy() tells it from
        // the inline view, which is top-level here too.
        if (auto* other = qobject_cast<PlayerView*>(window); other && other->isFullScreenCopy()) copy = other;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->player(), &player);
    const QPointer<PlayerView> watched(copy);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(copy, &escape);
    ASSERT_TRUE(eventually([&] { return watched.isNull(); }));
    EXPECT_EQ(view.player(), &player);
}

} // namespace
} // namespace vesk
