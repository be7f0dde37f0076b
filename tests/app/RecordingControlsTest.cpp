// The recording panel's texts and buttons for each recording state, and its running time.
#include "app/RecordingControls.h"
#include "app/RecordingPanel.h"
#include "library/AppModel.h"
#include "platform/UserDefaults.h"
#include "recording/Recorder.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/RecordingDurationLabel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

class RecordingControlsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    AppModel model{folder.filePath(QStringLiteral("Library")), defaults};
    RecordingControls controls{model};
};

} // namespace

TEST(RecordingDurationLabelTest, Formatted)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"}, {59.9, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {359999.5, "99:59:59"},
        {400000, "99:59:59"}, {-5, "0:00"}, {INFINITY, "0:00"}, {NAN, "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(RecordingDurationLabel::formatted(seconds), text) << seconds;
}

TEST_F(RecordingControlsTest, RecordingThenPaused)
{
    model.setRecordingSource(QStringLiteral("Display <b>1</b>"));
    model.setRecordingTake(2);
    EXPECT_EQ(controls.sourceLabel()->text(), "Display <b>1</b>");
    EXPECT_EQ(controls.stateLabel()->text(), "Recording");
    EXPECT_EQ(controls.symbolName(), "record.circle.fill");
    EXPECT_FALSE(controls.symbolLabel()->isHidden());
    EXPECT_EQ(controls.takeLabel()->text(), "Take 2");
    EXPECT_EQ(controls.pauseButton()->text(), "Pause");
    EXPECT_EQ(controls.stopButton()->toolTip(), "Stop and save this recording");

    model.setRecordingPaused(true);
    model.setRecordingElapsed(RecordingElapsed{std::nullopt, 75});
    EXPECT_EQ(controls.stateLabel()->text(), "Paused · Capture is stopped");
    EXPECT_EQ(controls.symbolName(), "pause.circle.fill");
    EXPECT_EQ(controls.pauseButton()->text(), "Resume");
    EXPECT_EQ(controls.durationLabel()->text(), "1:15");
    for (QPushButton* button : {controls.restartButton(), controls.pauseButton(), controls.stopButton()}) {
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST_F(RecordingControlsTest, SavingDisablesEverything)
{
    model.setStatus(QStringLiteral("Saving your recording…"));
    model.setFinalizingRecording(true);
    EXPECT_EQ(controls.stateLabel()->text(), "Saving your recording…");
    // A save that takes a while says how far it is.
    model.setStatus(QStringLiteral("Saving your recording (40%)…"));
    EXPECT_EQ(controls.stateLabel()->text(), "Saving your recording (40%)…");
    EXPECT_FALSE(controls.progress()->isHidden());
    EXPECT_TRUE(controls.symbolLabel()->isHidden());
    for (QPushButton* button : {controls.restartButton(), controls.pauseButton(), controls.stopButton()}) {
        EXPECT_FALSE(button->isEnabled());
    }
}

TEST_F(RecordingControlsTest, RestartCountdown)
{
    model.setStatus(QStringLiteral("Restarting in 3…"));
    model.setRecordingTransition(true);
    model.setRecordingRestartCountdown(3);
    EXPECT_FALSE(controls.countdownLabel()->isHidden());
    EXPECT_EQ(controls.countdownLabel()->text(), "3");
    EXPECT_EQ(controls.countdownLabel()->accessibleName(), "Restart in 3 seconds");
    EXPECT_TRUE(controls.progress()->isHidden());
    EXPECT_EQ(controls.stateLabel()->text(), "Restarting in 3…");
    EXPECT_FALSE(controls.restartButton()->isEnabled());
    EXPECT_FALSE(controls.pauseButton()->isEnabled());
    EXPECT_TRUE(controls.stopButton()->isEnabled());
    EXPECT_EQ(controls.stopButton()->toolTip(), "Keep and save the previous take");

    // 0 is not shown as a number.
    model.setRecordingRestartCountdown(0);
    EXPECT_TRUE(controls.countdownLabel()->isHidden());
    EXPECT_FALSE(controls.progress()->isHidden());
}

// Open from the press: until the take records, the preparation's sentence and only Cancel, whatever the status
// line says meanwhile of the take before, saved while this one is prepared; from its first picture, Stop & save.
TEST_F(RecordingControlsTest, WhilePreparingOnlyCancelIsOffered)
{
    model.setStatus(QStringLiteral("Starting your recording…"));
    model.setPreparingRecording(true);
    EXPECT_EQ(controls.stateLabel()->text(), "Preparing your recording…");
    EXPECT_FALSE(controls.progress()->isHidden());
    EXPECT_FALSE(controls.restartButton()->isEnabled());
    EXPECT_FALSE(controls.pauseButton()->isEnabled());
    EXPECT_TRUE(controls.stopButton()->isEnabled());
    EXPECT_EQ(controls.stopButton()->text(), PlainText::label(QStringLiteral("Cancel")));
    EXPECT_EQ(controls.stopButton()->toolTip(), "Cancel this recording before it starts");
    model.setStatus(QStringLiteral("Recording saved to your library."));
    EXPECT_EQ(controls.stateLabel()->text(), "Preparing your recording…");

    model.setRecording(true);
    model.setPreparingRecording(false);
    EXPECT_EQ(controls.stateLabel()->text(), "Recording");
    EXPECT_TRUE(controls.pauseButton()->isEnabled());
    EXPECT_EQ(controls.stopButton()->text(), PlainText::label(QStringLiteral("Stop & save")));
    EXPECT_EQ(controls.stopButton()->toolTip(), "Stop and save this recording");
}

TEST_F(RecordingControlsTest, StopWhilePreparingCancelsThePreparation)
{
    auto& recorder = Recorder::shared();
    const auto preparation = std::make_shared<CancellableTask>();
    recorder.starting = true;
    recorder.preparation = preparation;
    controls.stopButton()->click();
    EXPECT_TRUE(preparation->isCancelled());
    EXPECT_TRUE(recorder.session().isIdle()) << "nothing was stopped";
    recorder.starting = false;
    recorder.preparation.reset();
}

TEST_F(RecordingControlsTest, DurationCountsFromTheMonotonicClock)
{
    double now = 100;
    model.setRecordingElapsed(RecordingElapsed{90.0, 30});
    RecordingDurationLabel label(model, nullptr, [&now] { return now; });
    EXPECT_EQ(label.text(), "0:40");
    now = 3700;
    label.refresh();
    EXPECT_EQ(label.text(), "1:00:40");
    now = 50; // the clock went backwards: the running part counts as 0
    label.refresh();
    EXPECT_EQ(label.text(), "0:30");
}

TEST_F(RecordingControlsTest, ThePanelStandsBesideWhatIsRecorded)
{
    const QSize size = RecordingPanel::contentSize;
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 720);
    const QRectF display(0, 0, 1920, 1080);
    struct Case {
        const char* name;
        QRectF recorded;
        QList<QRect> screens;
        QuickAccessCorner quickAccess;
        QRect expected;
    };
    // A recorded display leaves a bottom corner: the one the recent-captures panel, which shows the last take
    // as the next one starts, does not take.
    const Case cases[] = {
        {"another screen", display, {left, right}, QuickAccessCorner::bottomRight, QRect(2320, 297, 480, 126)},
        {"below the area", QRectF(200, 100, 600, 400), {left}, QuickAccessCorner::bottomRight, QRect(260, 524, 480, 126)},
        {"above the area", QRectF(200, 700, 600, 300), {left}, QuickAccessCorner::bottomRight, QRect(260, 550, 480, 126)},
        {"a recorded display, recent captures bottom right", display, {left}, QuickAccessCorner::bottomRight, QRect(24, 930, 480, 126)},
        {"a recorded display, recent captures bottom left", display, {left}, QuickAccessCorner::bottomLeft, QRect(1416, 930, 480, 126)},
        {"a recorded display, recent captures top left", display, {left}, QuickAccessCorner::topLeft, QRect(1416, 930, 480, 126)},
    };
    for (const Case& c : cases) {
        const QRect placed = RecordingPanel::placement(size, c.recorded, c.screens, c.quickAccess);
        EXPECT_EQ(placed, c.expected) << c.name;
    }

    RecordingPanel panel(model);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Vesk · Recording"));
    EXPECT_EQ(panel.size(), size);
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(panel.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(panel.findChild<RecordingControls*>());
}

// Qt's quit closes every window as the program's own close, and stops at the first that refuses: the controls
// refuse only the window manager's close.
TEST_F(RecordingControlsTest, ThePanelGivesWayToTheQuit)
{
    RecordingPanel panel(model);
    panel.showBeside(QRectF(0, 0, 200, 100));
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.close());
    EXPECT_FALSE(panel.isVisible());
}

// A state sentence longer than the panel is wide (a lost microphone with a long device name) is read whole:
// wrapped within the panel's width, the panel growing for it, still off what is recorded and on its screen;
// past the lines a panel has room for, in the tool tip.
TEST_F(RecordingControlsTest, ALongStateSentenceIsReadableWholeAndThePanelStaysOnScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A strip along the bottom of the screen: the panel stands just above it.
    const QRectF recorded(screen.left(), screen.bottom() + 1 - 200, screen.width(), 200);
    const auto panel = std::make_unique<RecordingPanel>(model);
    panel->showBeside(recorded);
    PlainLabel* state = panel->findChild<RecordingControls*>()->stateLabel();

    const QString sentence = QStringLiteral(
        "The microphone \u201calsa_input.usb-Generic_Blue_Microphones_LT_2107170000000000000000000000-00.analog-stereo\u201d "
        "stopped sending sound at 0:12: this recording has no microphone sound from then on.");
    model.setStatus(sentence);
    model.setRecordingTransition(true);
    QApplication::processEvents();
    QString shown = state->shownText();
    const auto lines = shown.count(QLatin1Char('\n')) + 1;
    EXPECT_GT(lines, 1);
    EXPECT_EQ(shown.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), QString(sentence).remove(QLatin1Char(' ')));
    EXPECT_TRUE(state->toolTip().isEmpty());
    EXPECT_GE(state->height(), lines * state->fontMetrics().lineSpacing()) << "every line has room";
    EXPECT_GT(panel->height(), RecordingPanel::contentSize.height());
    EXPECT_TRUE(screen.contains(panel->frameGeometry()));
    EXPECT_FALSE(QRectF(panel->geometry()).intersects(recorded));

    // Moved by the user to the bottom of the screen, it grows from there and stays on the screen.
    panel->move(screen.left(), screen.bottom() + 1 - panel->height());
    const QString endless = sentence.repeated(8);
    model.setStatus(endless);
    QApplication::processEvents();
    EXPECT_TRUE(state->shownText().endsWith(QStringLiteral("\u2026")));
    EXPECT_EQ(state->shownText().count(QLatin1Char('\n')) + 1, RecordingControls::stateLines);
    EXPECT_TRUE(state->toolTip().contains(endless));
    EXPECT_TRUE(screen.contains(panel->frameGeometry()));

    model.setRecordingTransition(false);
    QApplication::processEvents();
    EXPECT_EQ(state->shownText(), QStringLiteral("Recording"));
    EXPECT_EQ(panel->height(), RecordingPanel::contentSize.height());
}

// One panel serves every recording: shown for the next one, it stands beside that one and tells its state, not
// what the last one ended with.
TEST_F(RecordingControlsTest, ThePanelShownAgainStandsBesideTheNextRecordingAndTellsItsState)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    RecordingPanel panel(model);
    panel.prepare();
    EXPECT_FALSE(panel.isVisible()) << "made ready unseen";
    auto* controls = panel.findChild<RecordingControls*>();

    const QRectF first(screen.left(), screen.top(), screen.width() / 2, screen.height() / 2);
    model.setRecording(true);
    model.setRecordingTake(2);
    panel.showBeside(first);
    model.setRecordingPaused(true);
    model.setRecordingElapsed(RecordingElapsed{std::nullopt, 75});
    panel.hide();
    model.setRecording(false);
    model.setRecordingPaused(false);

    const QRectF next(screen.left(), screen.bottom() + 1 - 200, screen.width(), 200);
    model.setRecordingTake(1);
    model.setRecordingElapsed(RecordingElapsed{});
    model.setRecording(true);
    panel.showBeside(next);
    QApplication::processEvents();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.geometry(), RecordingPanel::placement(panel.size(), next, {screen}, model.quickAccessCorner()));
    EXPECT_EQ(controls->stateLabel()->text(), "Recording");
    EXPECT_EQ(controls->takeLabel()->text(), "Take 1");
    EXPECT_EQ(controls->pauseButton()->text(), "Pause");
    EXPECT_EQ(controls->durationLabel()->text(), "0:00");
}
