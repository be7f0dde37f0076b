/*
 * Operates the export dialog as a user would, through its named child widgets and the keyboard,
 * and checks what it shows, saves and reports. Showing the sheet leads to a render in the
 * background, so most tests first wait until the model has frames. An export then runs from the
 * button through the fake save panel to the file, after which the sheet calls back with the path
 * and closes as accepted. Cancelling closes it without a callback, and a failure keeps it open
 * with a message.
 */
#include "ComparisonFixtures.h"

#include "editor/tools/ComparisonExportModel.h"
#include "editor/views/ComparisonExportView.h"
#include "editor/views/ComparisonFrameView.h"
#include "platform/Platform.h"
#include "support/Eventually.h"
#include "support/FakeFilePanels.h"
#include "support/HeldThreadPool.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// Collects in exported the paths that the sheet reports. An empty list therefore means that no
// export was announced, whatever became of the sheet.
class ComparisonSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Platform::setFilePanels(panels);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        Platform::setFilePanels(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // The callback captures the fixture, so a sheet must not outlive it; each test keeps its sheet
    // in a local variable.
    std::unique_ptr<ComparisonExportView> open(const ComparisonSnapshot& snapshot)
    {
        auto sheet = std::make_unique<ComparisonExportView>(snapshot, QStringLiteral("Shot"), [this](const QString& path) {
            exported.append(path);
        });
        sheet->show();
        return sheet;
    }

    // Finds a child by object name and type. A wrong name or type gives null, and the callers use
    // the result without checking, so renaming a widget in the view means renaming it here.
    template<typename T>
    static T* part(const QWidget& sheet, const char* name)
    {
        return sheet.findChild<T*>(QLatin1String(name));
    }

    // Becomes true only after a successful render. A test of a failing render has to wait for
    // preparing() to end instead.
    static bool ready(const ComparisonExportView& sheet) { return sheet.model().frames().has_value(); }

    QTemporaryDir folder;
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
    QStringList exported;
};

} // namespace

TEST_F(ComparisonSheet, PreparesThenShowsBothFramesAndTheOutputSize)
{
    const auto sheet = open(comparisonSnapshot(5120, 2880));
    EXPECT_EQ(sheet->width(), 740);
    auto* play = part<QAbstractButton>(*sheet, "play");
    auto* exportButton = part<QPushButton>(*sheet, "export");
    auto* size = part<QComboBox>(*sheet, "size");
    auto* delay = part<QSlider>(*sheet, "delay");
    // Gathers the texts of labels that would be visible with the sheet, leaving out those hidden
    // inside it.
    const auto shownTexts = [&sheet] {
        QStringList texts;
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
            if (label->isVisibleTo(sheet.get())) texts.append(label->text());
        }
        return texts;
    };
    // The event loop has not been run since show(), so this is the state before the render can
    // report back: a waiting text and disabled controls.
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Preparing both frames…")));
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(size->isEnabled());
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_EQ(exportButton->text(), QStringLiteral("Export GIF…"));

    ASSERT_TRUE(test::eventually([&sheet] { return ready(*sheet); }));
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(size->isEnabled());
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_EQ(part<ComparisonFrameView>(*sheet, "before")->caption(), QStringLiteral("BEFORE"));
    EXPECT_EQ(part<ComparisonFrameView>(*sheet, "after")->caption(), QStringLiteral("AFTER"));
    EXPECT_TRUE(part<ComparisonFrameView>(*sheet, "after")->isVisibleTo(sheet.get()));

    EXPECT_EQ(size->count(), 3);
    EXPECT_EQ(size->itemText(2), QStringLiteral("Large · up to 2560 px"));
    size->setCurrentIndex(2);
    // The part of the label that stays the same for every size; only the dimensions in front of it
    // change.
    const QString tail = QStringLiteral(" px · 2 frames · Loops continuously · Transparent areas become white.");
    EXPECT_EQ(part<QLabel>(*sheet, "sizeLabel")->text(), QStringLiteral("2560 × 1440") + tail);
    size->setCurrentIndex(0);
    EXPECT_EQ(part<QLabel>(*sheet, "sizeLabel")->text(), QStringLiteral("960 × 540") + tail);

    EXPECT_EQ(part<QLabel>(*sheet, "delayText")->text(), QStringLiteral("1 s"));
    EXPECT_EQ(delay->minimum(), 1);
    EXPECT_EQ(delay->maximum(), 12);
    // One slider position is a quarter of a second: 1 gives 0.25 s, 4 gives 1 s and 12 gives 3 s.
    delay->setValue(1);
    EXPECT_EQ(sheet->model().options().secondsPerFrame, 0.25);
    EXPECT_EQ(part<QLabel>(*sheet, "delayText")->text(), QStringLiteral("0.25 s"));
    delay->setValue(12);
    EXPECT_EQ(part<QLabel>(*sheet, "delayText")->text(), QStringLiteral("3 s"));
}

TEST_F(ComparisonSheet, AFailedRenderShowsItsMessageAndOnlyCancelWorks)
{
    const auto sheet = open(comparisonSnapshot(300, 200, false));
    // Waits for the end of preparing, since frames never arrive here and ready() would stay false.
    ASSERT_TRUE(test::eventually([&sheet] { return !sheet->model().preparing(); }));
    auto* error = part<QLabel>(*sheet, "error");
    EXPECT_TRUE(error->isVisibleTo(sheet.get()));
    EXPECT_EQ(error->text(), QStringLiteral("Select an image overlay that is visible on your screenshot."));
    EXPECT_FALSE(part<QPushButton>(*sheet, "export")->isEnabled());
    EXPECT_FALSE(part<QAbstractButton>(*sheet, "play")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(*sheet, "cancel")->isEnabled());
    bool unavailable = false;
    // Looks through all labels by text, because the placeholder is not looked up by an object
    // name; one match is enough.
    for (const QLabel* label : sheet->findChildren<QLabel*>()) unavailable |= label->text() == QStringLiteral("Preview unavailable");
    EXPECT_TRUE(unavailable);
    // Escape goes to the dialog itself and has to close it as rejected even though the render
    // failed.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

TEST_F(ComparisonSheet, PlayingAlternatesOneFrameStartingWithBefore)
{
    const auto sheet = open(comparisonSnapshot(400, 300));
    ASSERT_TRUE(test::eventually([&sheet] { return ready(*sheet); }));
    auto* play = part<QAbstractButton>(*sheet, "play");
    auto* before = part<ComparisonFrameView>(*sheet, "before");
    auto* after = part<ComparisonFrameView>(*sheet, "after");
    // The shortest delay, 0.25 s per frame, keeps the wait for the first change short.
    part<QSlider>(*sheet, "delay")->setValue(1);
    play->click();
    // While playing, a single view shows both frames in turn: the "after" view is hidden and the
    // "before" view changes its caption and picture.
    EXPECT_FALSE(after->isVisibleTo(sheet.get()));
    EXPECT_EQ(before->caption(), QStringLiteral("BEFORE"));
    EXPECT_TRUE(test::eventually([before] { return before->caption() == QStringLiteral("AFTER"); }));
    // Setting the alpha byte to full on the left leaves only red, green and blue to compare. Red
    // here shows that the picture changed along with the caption.
    EXPECT_EQ(before->frame().pixel(10, 10) | 0xff000000u, qRgb(255, 0, 0));
    // The second click stops the playback, which must bring back both views and the right caption
    // although it stopped on the after frame.
    play->click();
    EXPECT_TRUE(after->isVisibleTo(sheet.get()));
    EXPECT_EQ(before->caption(), QStringLiteral("BEFORE"));
    play->click();
    EXPECT_EQ(before->caption(), QStringLiteral("BEFORE")) << "every playback starts with the before frame";
}

TEST_F(ComparisonSheet, ExportSavesReportsAndCloses)
{
    const auto sheet = open(comparisonSnapshot(400, 300));
    ASSERT_TRUE(test::eventually([&sheet] { return ready(*sheet); }));

    panels->saveLocation.reset();
    // The key is sent to the sheet and not to the button, so this also checks that Export is the
    // default button.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    ASSERT_EQ(panels->saveRequests.size(), 1) << "Return triggers Export";
    EXPECT_EQ(panels->saveRequests.first().nameFieldValue, QStringLiteral("Shot — before-after.gif"));
    EXPECT_TRUE(sheet->isVisible()) << "a cancelled panel keeps the sheet open";
    EXPECT_FALSE(part<QLabel>(*sheet, "error")->isVisibleTo(sheet.get()));

    const QString target = folder.filePath(QStringLiteral("Shot — before-after.gif"));
    panels->saveLocation = target;
    part<QPushButton>(*sheet, "export")->click();
    // Read straight after the click, before events run again, so the busy text, the disabled
    // button and the spinner must be in place when the click returns.
    EXPECT_EQ(part<QPushButton>(*sheet, "export")->text(), QStringLiteral("Exporting…"));
    EXPECT_FALSE(part<QPushButton>(*sheet, "export")->isEnabled());
    EXPECT_TRUE(part<QProgressBar>(*sheet, "exportSpinner")->isVisibleTo(sheet.get()));
    // The callback is the signal that the export is over. Nothing more is waited for, so the sheet
    // must be closed and the file complete by the time the wait returns.
    ASSERT_TRUE(test::eventually([this] { return !exported.isEmpty(); }));
    EXPECT_EQ(exported, QStringList{target});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    QImageReader reader(target);
    EXPECT_EQ(reader.imageCount(), 2);
    EXPECT_EQ(reader.loopCount(), -1);
}

TEST_F(ComparisonSheet, CancelDuringTheExportWritesNothingAndCloses)
{
    const auto sheet = open(comparisonSnapshot(400, 300));
    ASSERT_TRUE(test::eventually([&sheet] { return ready(*sheet); }));
    panels->saveLocation = folder.filePath(QStringLiteral("Shot — before-after.gif"));
    {
        // Holds the export's work until the end of this block, so that Cancel is pressed while it
        // is still under way.
        test::HeldThreadPool pool;
        part<QPushButton>(*sheet, "export")->click();
        // Without a running export, Cancel would merely close the sheet and the test would prove
        // nothing about cancelling.
        ASSERT_TRUE(sheet->model().exporting());
        part<QPushButton>(*sheet, "cancel")->click();
        // The sheet disappears at once and does not wait for the held work.
        EXPECT_FALSE(sheet->isVisible());
    }
    // The hidden sheet is still owned here, so its model can be asked until the cancelled export
    // has wound down; only then do the checks below mean anything.
    ASSERT_TRUE(test::eventually([&sheet] { return !sheet->model().exporting(); }));
    EXPECT_TRUE(exported.isEmpty());
    EXPECT_FALSE(part<QLabel>(*sheet, "error")->isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->model().error() == std::nullopt) << "cancelling is silent";
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(ComparisonSheet, AFailedExportKeepsTheSheetOpenWithTheMessage)
{
    const auto sheet = open(comparisonSnapshot(400, 300));
    ASSERT_TRUE(test::eventually([&sheet] { return ready(*sheet); }));
    // The target lies in a folder that does not exist, so the panel succeeds and the writing
    // fails.
    panels->saveLocation = folder.filePath(QStringLiteral("missing/Shot — before-after.gif"));
    part<QPushButton>(*sheet, "export")->click();
    ASSERT_TRUE(test::eventually([&sheet] { return !sheet->model().exporting(); }));
    EXPECT_TRUE(sheet->isVisible());
    // Only the start of the message is compared; the whole text is printed if the check fails.
    EXPECT_TRUE(part<QLabel>(*sheet, "error")->text().startsWith(QStringLiteral("Could not write "))) << part<QLabel>(*sheet, "error")->text().toStdString();
    // The button must work again, so that the user can try another location from the same sheet.
    EXPECT_TRUE(part<QPushButton>(*sheet, "export")->isEnabled());
    EXPECT_TRUE(exported.isEmpty());
}
