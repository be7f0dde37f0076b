/*
 * Checks the zoom controls, the status sentence and text recognition as the editor window shows
 * them. The first two tests call the static step and label functions with plain numbers; the
 * others click real controls in a window. Zoom runs in a circle: a button writes the requested
 * zoom to EditorZoomState, the canvas shows it and reports the scale, and the label follows that
 * report. Recognition answers later from another thread, so those tests wait for a window or a
 * sentence to appear.
 */
#include "EditorWindowFixture.h"

#include "capture/RecognizedTextView.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/views/EditorStatusBar.h"
#include "editor/views/EditorView.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/MarkupFaceButton.h"
#include "editor/views/MarkupToolbar.h"
#include "support/Eventually.h"
#include "support/FakeRecognizer.h"
#include "ui/PlainLabel.h"
#include "ui/PullDownButton.h"
#include "ui/VeskWindow.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::testing;

TEST(EditorZoomSteps, StepFromTheShownZoomAndNeverTurnBack)
{
    struct Step {
        double shown;
        std::optional<double> in;
        std::optional<double> out;
    };
    // A step multiplies or divides by 1.25 and is then held at the end it moves toward: 0.06 /
    // 1.25 = 0.048 becomes 0.05, and 3.5 × 1.25 = 4.375 becomes 4.0. The opposite end does not
    // hold it: from 20 a step out gives 16, still above 400 %, and from 0.03 a step in gives
    // 0.0375, still below 5 %.
    const Step steps[] = {
        {1.0, 1.25, 0.8},
        {0.42, 0.525, 0.336},   // fitting at 42 %: the first step starts there
        {0.06, 0.075, 0.05},    // not below 5 %
        {0.05, 0.0625, std::nullopt},
        {3.5, 4.0, 2.8},        // not above 400 %
        {4.0, std::nullopt, 3.2},
        // A fit beyond either end: a tiny picture fits at 20×, a huge one at 3 %. Stepping toward the end
        // it is already past would turn the zoom the wrong way, so that step does nothing.
        {20.0, std::nullopt, 16.0},
        {0.03, 0.0375, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        const std::optional<double> in = EditorStatusBar::zoomedIn(step.shown);
        const std::optional<double> out = EditorStatusBar::zoomedOut(step.shown);
        // Both presence checks are ASSERTs because the comparisons below dereference the expected
        // value as soon as the computed one exists.
        ASSERT_EQ(in.has_value(), step.in.has_value());
        ASSERT_EQ(out.has_value(), step.out.has_value());
        if (in) {
            EXPECT_DOUBLE_EQ(*in, *step.in);
            EXPECT_GT(*in, step.shown) << "Zoom in never zooms out";
        }
        if (out) {
            EXPECT_DOUBLE_EQ(*out, *step.out);
            EXPECT_LT(*out, step.shown) << "Zoom out never zooms in";
        }
    }
}

TEST(EditorZoomSteps, TheLabelShowsTheShownZoomCutToWholePercent)
{
    // An empty request means fitting, and the label says so in front of the shown scale.
    // Percentages are cut and not rounded: 0.876 gives 87 and 0.525 gives 52.
    EXPECT_EQ(EditorStatusBar::zoomLabel(std::nullopt, 0.876), QStringLiteral("Fit · 87%"));
    EXPECT_EQ(EditorStatusBar::zoomLabel(std::nullopt, 0.42), QStringLiteral("Fit · 42%"));
    EXPECT_EQ(EditorStatusBar::zoomLabel(0.525, 0.525), QStringLiteral("52%"));
    EXPECT_EQ(EditorStatusBar::zoomLabel(1.5, 1.5), QStringLiteral("150%"));
    EXPECT_EQ(EditorStatusBar::zoomLabel(0.05, 0.05), QStringLiteral("5%"));
    EXPECT_EQ(EditorStatusBar::zoomLabel(1.0, 0.1 * 3 / 0.3), QStringLiteral("100%")) << "a product that misses 1 by a hair";
}

namespace {

// Adds access to the status bar and the zoom state, and cleans up what recognition leaves outside
// the editor window: separate top-level windows and the recogniser, which is set for the whole
// process.
class EditorStatusRow : public EditorWindowFixture {
protected:
    EditorStatusBar& status() const { return *window->view().statusBar(); }
    EditorZoomState& zoom() const { return window->view().zoomState(); }

    // The "Recognized text" windows open now, newest last.
    static QList<RecognizedTextView*> textWindows()
    {
        QList<RecognizedTextView*> views;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == QLatin1String("Recognized text")) {
                if (auto* view = top->findChild<RecognizedTextView*>()) views.append(view);
            }
        }
        return views;
    }
    static void closeTextWindows()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowTitle() == QLatin1String("Recognized text")) top->close();
        }
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The text windows are top-level windows of their own, so each test closes them here. One
        // left open would be found by textWindows() in the next test and end its wait too early.
        closeTextWindows();
        Platform::setRecognizer(nullptr);
        EditorWindowFixture::TearDown();
    }
};

} // namespace

TEST_F(EditorStatusRow, ZoomControlsWriteTheRequestedZoomAndTheLabelFollowsTheShownOne)
{
    ASSERT_EQ(zoom().zoom(), std::nullopt) << "a new editor fits";
    // Plays the part of the canvas reporting a fit at 42 %. The click then starts from this shown
    // scale, since there is no requested one: 0.42 × 1.25 = 0.525, which the label cuts to 52%.
    zoom().setActualScale(0.42);
    EXPECT_EQ(status().zoomMenu()->text(), QStringLiteral("Fit · 42%"));
    EXPECT_GE(status().zoomMenu()->width(), 72);
    status().zoomInButton()->click();
    ASSERT_TRUE(zoom().zoom());
    EXPECT_DOUBLE_EQ(*zoom().zoom(), 0.525);
    // The canvas shows the request and reports it.
    ASSERT_TRUE(test::eventually([&] { return status().zoomMenu()->text() == QStringLiteral("52%"); }))
        << status().zoomMenu()->text().toStdString();

    QStringList items;
    // Separators are actions too and take up an index. In the list below, index 0 is the fit, 1
    // the separator and 5 is 100%.
    for (QAction* action : status().zoomMenu()->pullDownMenu()->actions()) items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, QStringList({"Fit to window", "-", "25%", "50%", "75%", "100%", "150%", "200%", "400%"}));
    status().zoomMenu()->pullDownMenu()->actions().at(5)->trigger();
    EXPECT_EQ(zoom().zoom(), 1.0);
    status().fitButton()->click();
    EXPECT_EQ(zoom().zoom(), std::nullopt);
    status().zoomMenu()->pullDownMenu()->actions().at(0)->trigger();
    EXPECT_EQ(zoom().zoom(), std::nullopt);
    EXPECT_EQ(status().fitButton()->toolTip(), QStringLiteral("Fit to window"));

    // A small picture fitted far beyond 400 %: zooming in keeps the fit, zooming out steps down from it.
    zoom().setActualScale(20);
    status().zoomInButton()->click();
    EXPECT_EQ(zoom().zoom(), std::nullopt);
    status().zoomOutButton()->click();
    EXPECT_EQ(zoom().zoom(), 16.0);
}

TEST_F(EditorStatusRow, ALongStatusSentenceStaysOnOneLine)
{
    // The tag checks that the sentence is shown as plain text, and 300 letters without a space are
    // too long for the row. The label has to shorten what it shows while text() keeps the whole
    // sentence.
    const QString sentence = QStringLiteral("<b>Exported</b> ") + QString(300, QLatin1Char('x')) + QStringLiteral(".");
    doc->setInfo(sentence);
    QApplication::processEvents();
    PlainLabel* info = status().infoLabel();
    EXPECT_EQ(info->text(), sentence);
    EXPECT_FALSE(info->shownText().contains(QLatin1Char('\n')));
    EXPECT_TRUE(info->shownText().endsWith(QStringLiteral("…")));
    // Qt can read tooltips as rich text, so the sentence is escaped there. Otherwise the tag would
    // be taken as markup and disappear.
    EXPECT_TRUE(info->toolTip().contains(sentence.toHtmlEscaped())) << "the whole sentence, as written";
    EXPECT_EQ(status().height(), 35);
}

TEST_F(EditorStatusRow, RecognitionOpensTheTextOfTheEditedImage)
{
    Platform::setRecognizer(nullptr); // the real recogniser
    Annotation words = mark(EditTool::text, {10, 60}, {390, 160}, 8);
    words.text = QStringLiteral("HELLO 42");
    words.ink = Ink{0, 0, 0, 1};
    doc->add(words);
    window->view().recognizeText();
    EXPECT_TRUE(textWindows().isEmpty()) << "it returns at once";
    ASSERT_TRUE(test::eventually([] { return !textWindows().isEmpty(); }));
    EXPECT_TRUE(textWindows().last()->text().contains(QStringLiteral("HELLO 42"))) << textWindows().last()->text().toStdString();
    // Needed before the second run: the wait below ends as soon as any text window is open, so the
    // old one would satisfy it at once.
    closeTextWindows();

    // Without the mark there are no words left in the image. The result still opens a window with
    // its own sentence, unlike a failure, which opens none.
    doc->setAnnotations({});
    window->view().recognizeText();
    ASSERT_TRUE(test::eventually([] { return !textWindows().isEmpty(); }));
    EXPECT_EQ(textWindows().last()->text(), QStringLiteral("No text found."));
}

TEST_F(EditorStatusRow, AFailingRecogniserLeavesItsSentenceAndOpensNoWindow)
{
    // The test keeps its own pointer to the recogniser so that it can ask afterwards which thread
    // it was called on.
    auto recognizer = std::make_shared<test::FakeRecognizer>();
    recognizer->failure = QStringLiteral("Text recognition is not available.");
    Platform::setRecognizer(recognizer);
    MarkupToolbar* bar = window->view().markupToolbar();
    bar->moreButton()->click();
    const QList<MarkupFaceButton*> rows = bar->moreRows();
    // Finds the row by its title rather than by position, so other rows can be added or moved
    // without breaking this test.
    const auto extract = std::find_if(rows.begin(), rows.end(), [](const MarkupFaceButton* row) {
        return row->title() == QStringLiteral("Extract text / QR");
    });
    ASSERT_NE(extract, rows.end());
    EXPECT_EQ((*extract)->symbol(), QStringLiteral("text.viewfinder"));
    (*extract)->click();
    // The failure arrives from another thread, so the sentence is waited for. Once it is there the
    // recognition is over, which gives the check for no window its meaning.
    ASSERT_TRUE(test::eventually([&] { return doc->info() == *recognizer->failure; })) << doc->info().toStdString();
    EXPECT_TRUE(textWindows().isEmpty());
    EXPECT_EQ(status().infoLabel()->text(), *recognizer->failure);
    EXPECT_NE(recognizer->lastThread.load(), QThread::currentThread()) << "recognition leaves the main thread";
}
