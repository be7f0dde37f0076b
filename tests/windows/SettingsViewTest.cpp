// The settings sheet and its pages: every control writes its setting and the setting survives a restart,
// rows follow the settings they depend on, and the sheet saves whenever it goes away.
#include "windows/LibraryFixture.h"

#include "support/FakeDesktopAppearance.h"
#include "support/FakeDisplayList.h"
#include "support/FocusVisibility.h"
#include "support/SmallDisk.h"
#include "ui/AppInterface.h"
#include "ui/AppearancePicker.h"
#include "ui/FormSection.h"
#include "ui/PlainLabel.h"
#include "ui/SliderRow.h"
#include "ui/Switch.h"
#include "windows/BackgroundChooser.h"
#include "windows/SettingsContent.h"
#include "windows/SettingsView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace vesk;

// Adds a faked display list and an AppInterface to the library fixture, and builds the sheet over
// them. The sheet's two requests to the outside, dismissal and a frozen capture, are recorded in
// members so that tests can check whether and in which order they came.
class SettingsViewTest : public test::LibraryFixture {
protected:
    void SetUp() override
    {
        // Goes first, because the appearance below is built on the defaults that the base creates.
        LibraryFixture::SetUp();
        Platform::setDisplayList(displays);
        appearance = std::make_unique<AppInterface>(*defaults, desktopAppearance);
    }

    void TearDown() override
    {
        // The appearance refers to *defaults and to the faked desktop appearance, so it is
        // released before the base takes its parts down.
        appearance.reset();
        Platform::setDisplayList(nullptr);
        LibraryFixture::TearDown();
    }

    std::unique_ptr<SettingsView> makeView()
    {
        auto view = std::make_unique<SettingsView>(*model, *appearance, [] {
            auto* list = new QLabel(QStringLiteral("shortcut list"));
            list->setObjectName(QStringLiteral("shortcutList"));
            return list;
        });
        // Notes the dismissal count at the moment the capture starts. A 1 in the list means the
        // sheet had already been dismissed, a 0 that the capture came first.
        view->freezeCapture = [this] { frozenCaptures.append(dismissed); };
        // The connection captures the fixture itself, which works because a test's view is a local
        // and goes before the fixture does.
        QObject::connect(view.get(), &SettingsView::dismissRequested, [this] { ++dismissed; });
        view->resize(760, 620);
        view->show();
        return view;
    }

    template<typename Control>
    static Control* control(SettingsView& view, SettingsPage page, const char* name)
    {
        // Looks inside one page, by object name and type. The check does not stop the test, as a
        // function that returns a value cannot use ASSERT_TRUE; a missing control is reported by
        // name and null is returned.
        auto* found = view.content(page)->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    static void choose(QComboBox* picker, const QString& label)
    {
        const int index = picker->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        picker->setCurrentIndex(index);
        // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the
        // signal is sent by hand to make this count as a choice.
        Q_EMIT picker->activated(index);
    }

    static QStringList labels(QComboBox* picker)
    {
        // Gives the texts in the order shown, so a comparison covers the order of the options as
        // well as which ones there are.
        QStringList texts;
        for (int index = 0; index < picker->count(); ++index) texts.append(picker->itemText(index));
        return texts;
    }

    // A model made afresh from what is saved now, as after a restart.
    std::unique_ptr<AppModel> restarted()
    {
        // Reads the file again instead of sharing the values held in memory by defaults. The
        // object is kept in a member because the returned model is built on it; another call
        // replaces it, so a model from an earlier call must be gone by then.
        restartedDefaults = std::make_unique<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
        return std::make_unique<AppModel>(root.filePath(QStringLiteral("Library")), *restartedDefaults);
    }

    std::shared_ptr<test::FakeDisplayList> displays = std::make_shared<test::FakeDisplayList>();
    test::FakeDesktopAppearance desktopAppearance;
    std::unique_ptr<AppInterface> appearance;
    std::unique_ptr<UserDefaults> restartedDefaults;
    int dismissed = 0;
    QList<int> frozenCaptures; // how often the sheet had been dismissed when each capture started
};

// Changes the settings through their controls in three groups: switches, pickers and sliders. The
// keys are gathered on the way, and at the end a model read afresh from disk must agree with the
// running one on all of them.
TEST_F(SettingsViewTest, EveryControlWritesItsSettingAndTheSettingSurvivesARestart)
{
    // Set before the view is built, so that the display picker has "DP-1" to offer.
    displays->setMonitors({{7, QStringLiteral("DP-1"), {0, 0, 800, 600}, true}});
    const auto view = makeView();
    // The first entry of a group is the page's name. The others serve twice, as the switch's
    // object name and as the name of the model's property.
    const QStringList toggles[] = {
        {QStringLiteral("General"), QStringLiteral("autoCopy"), QStringLiteral("openEditor"), QStringLiteral("showRecordingQuickAccess")},
        {QStringLiteral("Screenshots"), QStringLiteral("includeCursor"), QStringLiteral("showCaptureMagnifier"),
         QStringLiteral("cleanDesktop"), QStringLiteral("showMenuBar")},
        {QStringLiteral("Recording"), QStringLiteral("systemAudio"), QStringLiteral("microphone"), QStringLiteral("showRecordingClicks"),
         QStringLiteral("editableRecordingCursor"), QStringLiteral("hideNotificationBanners")},
    };
    QStringList keys;
    for (const QStringList& group : toggles) {
        // The result is used without a check, so a group's first entry must be a page's exact
        // name.
        const SettingsPage page = *settingsPageFromRawValue(group.first());
        for (const QString& key : group.mid(1)) {
            const bool before = model->property(key.toLatin1()).toBool();
            auto* toggle = view->content(page)->findChild<Switch*>(key);
            ASSERT_TRUE(toggle) << key.toStdString();
            // The switch has to agree with the model before the click, or the flip below could
            // pass for the wrong reason.
            EXPECT_EQ(toggle->isChecked(), before) << key.toStdString();
            toggle->click();
            EXPECT_EQ(model->property(key.toLatin1()).toBool(), !before) << key.toStdString();
            keys.append(key);
        }
    }
    struct Pick {
        SettingsPage page;
        const char* key;
        QString label;
    };
    model->setWindowBackground(QStringLiteral("Mint")); // shows the shadow, padding and corner rows
    model->setCleanDesktop(true);                       // shows the clean-desktop background picker
    const Pick picks[] = {
        {SettingsPage::general, "quickAccessCorner", QStringLiteral("Top left")},
        {SettingsPage::general, "quickAccessDisplay", QStringLiteral("DP-1")},
        {SettingsPage::capture, "captureDelay", QStringLiteral("5 seconds")},
        {SettingsPage::capture, "captureBackground", QStringLiteral("Ocean")},
        {SettingsPage::capture, "windowBackground", QStringLiteral("Sunset")},
        {SettingsPage::recording, "recordingFPS", QStringLiteral("60 fps")},
        {SettingsPage::export_, "exportFormat", QStringLiteral("JPEG · smaller file")},
        {SettingsPage::export_, "exportScale", QStringLiteral("25%")},
    };
    for (const Pick& pick : picks) {
        const QVariant before = model->property(pick.key);
        choose(control<QComboBox>(*view, pick.page, pick.key), pick.label);
        // A pick must differ from the value it replaces. That is why "windowBackground" goes to
        // "Sunset" here after being set to "Mint" above.
        EXPECT_NE(model->property(pick.key), before) << pick.key;
        keys.append(QString::fromLatin1(pick.key));
    }
    // The picker shows the display's name but stores its id as text, so choosing "DP-1" saves "7".
    EXPECT_EQ(model->quickAccessDisplay(), QStringLiteral("7"));
    for (const auto& [page, key] : {std::pair{SettingsPage::capture, "windowPadding"}, std::pair{SettingsPage::capture, "windowRadius"},
                                    std::pair{SettingsPage::export_, "jpegQuality"}}) {
        const double before = model->property(key).toDouble();
        // One step down, as a single press of an arrow key does; the model must follow at once
        // with a smaller value.
        control<SliderRow>(*view, page, key)->slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_LT(model->property(key).toDouble(), before) << key;
        keys.append(QString::fromLatin1(key));
    }
    // The exact values after one step, so they depend on the starting value as well as on the step
    // of each slider. The quality is stored as a fraction, 0.85, not as a percentage.
    EXPECT_DOUBLE_EQ(model->windowPadding(), 56);
    EXPECT_DOUBLE_EQ(model->windowRadius(), 10);
    EXPECT_DOUBLE_EQ(model->jpegQuality(), 0.85);

    view->doneButton()->click();
    EXPECT_EQ(dismissed, 1);
    // Made after Done has been pressed, so it sees what reached the file and not what the running
    // model holds.
    const auto again = restarted();
    for (const QString& key : keys) {
        EXPECT_EQ(again->property(key.toLatin1()), model->property(key.toLatin1())) << key.toStdString();
    }
}

// Here the model is changed and the page has to follow, the opposite direction to the test before.
// No settle() is called, so rows, labels and buttons must be up to date as soon as a setter
// returns.
TEST_F(SettingsViewTest, RowsFollowTheSettingsTheyDependOn)
{
    const auto view = makeView();
    SettingsContent* capture = view->content(SettingsPage::capture);
    auto* background = control<QComboBox>(*view, SettingsPage::capture, "captureBackground");
    auto* backdrop = control<QComboBox>(*view, SettingsPage::capture, "windowBackground");
    view->setPage(SettingsPage::capture);

    // The chooser shows exactly once: in "Window captures" without clean desktop, else in "Clean capture".
    for (const bool clean : {false, true, false}) {
        // Goes off, on and off again, so that the rows must come back as well as go.
        model->setCleanDesktop(clean);
        // isVisibleTo() asks whether the widget would show if the page did, which leaves out
        // whether the page itself is on screen.
        EXPECT_EQ(background->isVisibleTo(capture), clean);
        EXPECT_EQ(capture->cleanCaptureChooser()->isVisibleTo(capture), clean);
        EXPECT_EQ(capture->windowCaptureChooser()->isVisibleTo(capture), !clean);
    }

    for (const char* name : {"None", "Transparent", "None"}) {
        model->setWindowBackground(QString::fromLatin1(name));
        // "Transparent" counts as a background here: it has no colour but still takes a shadow,
        // padding and corners. "None" alone hides the three rows.
        const bool framed = model->windowBackground() != QLatin1String("None");
        for (const char* row : {"windowShadow", "windowPadding", "windowRadius"}) {
            QWidget* widget = capture->findChild<QWidget*>(QString::fromLatin1(row));
            EXPECT_EQ(widget->parentWidget()->isVisibleTo(capture) && widget->isVisibleTo(capture), framed) << name << row;
        }
    }
    model->setWindowBackground(QStringLiteral("Mint"));
    model->setWindowPadding(64);
    // The label drops the fraction instead of rounding: 12.9 is shown as 12 px, not 13.
    model->setWindowRadius(12.9);
    EXPECT_EQ(control<SliderRow>(*view, SettingsPage::capture, "windowPadding")->valueLabel()->text(), QStringLiteral("64 px"));
    EXPECT_EQ(control<SliderRow>(*view, SettingsPage::capture, "windowRadius")->valueLabel()->text(), QStringLiteral("12 px"));

    // "Custom image" is offered by both pickers only once the picture is in the library.
    EXPECT_FALSE(labels(background).contains(QStringLiteral("Custom image")));
    // The window picker has two entries that the clean-desktop picker lacks, "None" and
    // "Transparent", since a window capture can go without a backdrop.
    EXPECT_EQ(labels(backdrop), (QStringList{"None", "Transparent", "Mint", "Midnight", "Sunset", "Paper"}));
    EXPECT_FALSE(capture->windowCaptureChooser()->nameLabel()->isVisibleTo(capture));
    EXPECT_EQ(capture->windowCaptureChooser()->button()->text(), QStringLiteral("Choose image…"));
    QDir().mkpath(inLibrary(QStringLiteral("Assets")));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Written straight to the place where the app looks for the custom picture, so the test needs
    // no file dialog or import.
    ASSERT_TRUE(picture.save(BackgroundChooser::customBackgroundFile(*model), "png"));
    // While an import runs the button says so and is disabled, which keeps a second one from being
    // started from it.
    model->setImportingBackground(true);
    EXPECT_EQ(capture->windowCaptureChooser()->button()->text(), QStringLiteral("Importing…"));
    EXPECT_FALSE(capture->windowCaptureChooser()->button()->isEnabled());
    // The name comes from a file the user picked, so its tags must be shown as plain letters.
    model->setCaptureBackgroundName(QStringLiteral("<b>beach</b>.png"));
    model->setCaptureBackground(QStringLiteral("Custom image"));
    model->setImportingBackground(false);
    // The custom entry is added at the end, which leaves the order of the built-in ones as it was.
    EXPECT_EQ(labels(background), (QStringList{"Midnight", "Mint", "Paper", "Ocean", "Custom image"}));
    EXPECT_EQ(background->currentText(), QStringLiteral("Custom image"));
    EXPECT_EQ(labels(backdrop).last(), QStringLiteral("Custom image"));
    EXPECT_TRUE(capture->windowCaptureChooser()->nameLabel()->isVisibleTo(capture));
    EXPECT_EQ(capture->windowCaptureChooser()->nameLabel()->text(), QStringLiteral("<b>beach</b>.png"));
    EXPECT_TRUE(capture->windowCaptureChooser()->button()->isEnabled());

    // A stored value that matches no option shows no choice and is kept.
    model->setCaptureDelay(7);
    EXPECT_EQ(control<QComboBox>(*view, SettingsPage::capture, "captureDelay")->currentIndex(), -1);
    // Showing a picker without a match must not write anything back, or opening the sheet would
    // replace the stored delay.
    EXPECT_EQ(model->captureDelay(), 7);

    SettingsContent* recording = view->content(SettingsPage::recording);
    auto* note = recording->findChild<QLabel*>(QStringLiteral("editableCursorNote"));
    for (const bool editable : {false, true}) {
        model->setEditableRecordingCursor(editable);
        EXPECT_EQ(note->isVisibleTo(recording), editable);
    }
    EXPECT_TRUE(recording->findChild<QWidget*>(QStringLiteral("cameraSettings")));

    SettingsContent* exporting = view->content(SettingsPage::export_);
    auto* quality = control<SliderRow>(*view, SettingsPage::export_, "jpegQuality");
    // The quality matters to JPEG alone, so its row is hidden for PNG. The value set while it is
    // hidden must still be on the label when the row comes back: 0.85 is shown as 85%.
    model->setExportFormat(ImageExportFormat::png);
    EXPECT_FALSE(quality->isVisibleTo(exporting));
    model->setJpegQuality(0.85);
    model->setExportFormat(ImageExportFormat::jpeg);
    EXPECT_TRUE(quality->isVisibleTo(exporting));
    EXPECT_EQ(quality->valueLabel()->text(), QStringLiteral("85%"));
}

TEST_F(SettingsViewTest, TheDisplayPickerKeepsADisconnectedDisplay)
{
    using Option = SettingsContent::Option;
    // An option pairs the label shown with the value stored, here a display's name with its id as
    // text.
    const QList<Option> two{{QStringLiteral("DP-1"), QStringLiteral("7")}, {QStringLiteral("HDMI-1"), QStringLiteral("9")}};
    const Option pointer{QStringLiteral("Display under pointer"), QStringLiteral("pointer")};
    const Option away{QStringLiteral("Disconnected display (uses pointer)"), QStringLiteral("12")};
    // The list starts with the pointer entry, followed by the displays in the order given. A
    // stored value found among them adds nothing, as here and with "9"; "12" matches none, so a
    // further entry that carries "12" is put at the end.
    EXPECT_EQ(SettingsContent::displayOptions(two, QStringLiteral("pointer")), (QList<Option>{pointer, two[0], two[1]}));
    EXPECT_EQ(SettingsContent::displayOptions(two, QStringLiteral("9")), (QList<Option>{pointer, two[0], two[1]}));
    EXPECT_EQ(SettingsContent::displayOptions(two, QStringLiteral("12")), (QList<Option>{pointer, two[0], two[1], away}));
    EXPECT_EQ(SettingsContent::displayOptions({}, QString()),
              (QList<Option>{pointer, {QStringLiteral("Disconnected display (uses pointer)"), QString()}}));

    displays->setMonitors({{7, QStringLiteral("DP-1"), {0, 0, 800, 600}, true}});
    // Display 9 is chosen while only display 7 is connected, so the picker has to start out on the
    // disconnected entry.
    model->setQuickAccessDisplay(QStringLiteral("9"));
    const auto view = makeView();
    auto* picker = control<QComboBox>(*view, SettingsPage::general, "quickAccessDisplay");
    EXPECT_EQ(labels(picker), (QStringList{"Display under pointer", "DP-1", "Disconnected display (uses pointer)"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Disconnected display (uses pointer)"));
    // Once the display is back, the next build lists it under its name as the choice.
    displays->setMonitors({{7, QStringLiteral("DP-1"), {0, 0, 800, 600}, true}, {9, QStringLiteral("HDMI-1"), {800, 0, 800, 600}, false}});
    // Any other setting would do: its change makes the picker build its list again, and that is
    // when the new displays are read.
    model->setQuickAccessCorner(QuickAccessCorner::topLeft);
    EXPECT_EQ(labels(picker), (QStringList{"Display under pointer", "DP-1", "HDMI-1"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("HDMI-1"));
    // Neither the missing display nor its return has rewritten the stored id, which is how the
    // choice finds its display again.
    EXPECT_EQ(model->quickAccessDisplay(), QStringLiteral("9"));
}

// Goes through the pages by their buttons, then leaves the sheet in two ways, by Escape and by
// being hidden. After each a model read from disk must have the change made just before.
TEST_F(SettingsViewTest, TheSheetOpensOnGeneralAndSavesWheneverItGoesAway)
{
    const auto view = makeView();
    EXPECT_EQ(view->page(), SettingsPage::general);
    EXPECT_TRUE(view->pageButton(SettingsPage::general)->isChecked());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("General"));
    for (const SettingsPage page : allSettingsPages) {
        view->pageButton(page)->click();
        EXPECT_EQ(view->page(), page);
        EXPECT_EQ(view->titleLabel()->text(), rawValue(page));
        EXPECT_EQ(view->subtitleLabel()->text(), subtitle(page));
        EXPECT_EQ(view->pageButton(page)->property("vesk.symbol").toString(), symbol(page));
    }
    EXPECT_EQ(settingsPageFromRawValue(QStringLiteral("Shortcuts")), SettingsPage::shortcuts);
    // Page names are matched with their capital letter, so a name in lower case yields no page
    // instead of a near match.
    EXPECT_EQ(settingsPageFromRawValue(QStringLiteral("shortcuts")), std::nullopt);
    EXPECT_TRUE(view->content(SettingsPage::shortcuts)->findChild<QLabel*>(QStringLiteral("shortcutList")));
    const QList<QLabel*> texts = view->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QLabel* label) { return label->text() == QStringLiteral("Vesk · 1.0.0"); }));

    // Escape presses Done: saved and dismissed.
    model->setMicrophone(true);
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Puts the focus on a widget inside the sheet, so that the key press below is sent to the
    // sheet.
    view->doneButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(restarted()->microphone());

    // Going away by any other route saves too.
    model->setRecordingFPS(15);
    view->hide();
    // Nothing but hide() came between the change and this reading, so the save is owed to the
    // hiding itself.
    EXPECT_EQ(restarted()->recordingFPS(), 15);
}

TEST_F(SettingsViewTest, GeneralActionsReachTheirServicesAtOnce)
{
    const auto view = makeView();
    auto* picker = control<AppearancePicker>(*view, SettingsPage::general, "interfaceAppearance");
    picker->card(AppAppearance::dark)->click();
    // A second UserDefaults reads the file anew, which proves that the choice was written at once,
    // without Done.
    EXPECT_EQ(UserDefaults(root.filePath(QStringLiteral("defaults.json"))).string(QStringLiteral("interfaceAppearance")),
              QStringLiteral("dark"));
    EXPECT_EQ(picker->selection(), AppAppearance::dark);

    control<QPushButton>(*view, SettingsPage::general, "openLibraryFolder")->click();
    EXPECT_EQ(desktop->openedFolders, QStringList{model->library()});

    // "Freeze & capture area" closes the sheet first; the capture starts from the event loop.
    control<QPushButton>(*view, SettingsPage::capture, "freezeCapture")->click();
    EXPECT_EQ(dismissed, 1);
    // The click has asked for the dismissal but the capture has not begun. It waits for the event
    // loop, which gives the sheet time to leave the screen before the picture is taken.
    EXPECT_TRUE(frozenCaptures.isEmpty());
    settle();
    // One capture, started when the sheet had been dismissed once. A list holding 0 would mean
    // that the capture ran first.
    EXPECT_EQ(frozenCaptures, QList<int>{1});
}

// Takes the settings folder through a failed save, a repeated failure and a save that works. The
// sheet keeps showing the problem for as long as it lasts, while the status line is given it once,
// so later messages are not overwritten.
TEST_F(SettingsViewTest, SettingsThatCannotBeSavedAreSaidInTheSheetAndTheStatusLineOncePerCause)
{
    const auto view = makeView();
    auto* picker = control<AppearancePicker>(*view, SettingsPage::general, "interfaceAppearance");
    EXPECT_FALSE(view->problemLabel()->isVisible());
    const QString sentence = QStringLiteral("Vesk cannot save your settings in %1 (Read-only file system), so changes last only "
                                            "until Vesk quits; make that folder writable, then change a setting again.")
                                 .arg(root.path());
    {
        // The settings folder on a read-only disk, as a read-only home is.
        const test::SmallDisk disk(root.path(), "1m");
        // Mounting a disk is not possible everywhere, so the test is skipped with the reason where
        // it fails.
        if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
        ASSERT_TRUE(disk.makeReadOnly());
        // An appearance is saved as soon as it is picked, so this click alone meets the read-only
        // disk; Done is not needed.
        picker->card(AppAppearance::dark)->click();
        EXPECT_EQ(appearance->appearance(), AppAppearance::dark) << "the look holds until Vesk quits";
        EXPECT_EQ(picker->selection(), AppAppearance::dark);
        EXPECT_EQ(model->status(), sentence);
        EXPECT_TRUE(view->problemLabel()->isVisible());
        EXPECT_EQ(view->problemLabel()->text(), sentence);

        // Replaces the sentence in the status line, so that a second report of the same problem
        // would show up as a change.
        model->setStatus(QStringLiteral("Saved 80 × 50 capture."));
        view->done();
        EXPECT_EQ(model->status(), QStringLiteral("Saved 80 × 50 capture.")) << "the same cause is told once";
        EXPECT_EQ(view->problemLabel()->text(), sentence);
    }
    // The disk has gone out of scope and the folder can be written again, so this save gets
    // through. No setting was changed in between: done() tries to save regardless.
    view->done();
    EXPECT_TRUE(model->settingsProblem().isEmpty()) << "a save that succeeds ends the problem";
    EXPECT_FALSE(view->problemLabel()->isVisible());
}

// Tries all pages in both looks, since a focus ring that stands out on a light background can
// vanish on a dark one.
TEST_F(SettingsViewTest, TheKeyboardFocusShowsOnEveryControlInBothAppearances)
{
    const auto view = makeView();
    for (const AppAppearance look : {AppAppearance::light, AppAppearance::dark}) {
        appearance->setAppearance(look);
        // Applied to the view at once, so the controls are already drawn in the new look when
        // their focus is examined.
        appearance->apply(view.get());
        for (const SettingsPage page : allSettingsPages) {
            view->pageButton(page)->click();
            // Returns the controls on which the focus could not be seen, and the failure message
            // lists them one to a line with the look and the page.
            const QStringList unseen = test::controlsWithoutVisibleFocus(view.get());
            EXPECT_TRUE(unseen.isEmpty()) << toText(look).toStdString() << " " << rawValue(page).toStdString() << ":\n"
                                          << unseen.join(QLatin1Char('\n')).toStdString();
        }
    }
}
