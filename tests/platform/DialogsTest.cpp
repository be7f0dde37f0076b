// The real save panel's options area, the colour panel and the alerts, driven on the offscreen platform.
#include "platform/AlertDismissal.h"
#include "platform/MessageBoxAlerts.h"
#include "platform/SystemColorPanel.h"
#include "platform/SystemFilePanels.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace vesk;

namespace {

// Returns the first visible top-level window of the wanted type, or null when none is up. Hidden
// ones are passed over, because a closed dialog can stay among the top-level widgets. For a panel
// that blocks its caller, the search has to run from a timer inside that panel's event loop.
template <typename Dialog>
Dialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

} // namespace

TEST(MessageBoxAlertsTest, ShowsOutsideTextAsWrittenAndOffersOnlyTheEnabledChoices)
{
    QStringList shownTexts;
    QList<bool> enabled;
    // Queued before run() because run() blocks until the box is answered; the zero timer fires
    // once the box's own event loop turns.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        // Only plain-text labels are collected, so a label that could render the markup is missed
        // and the text checks below fail.
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->textFormat() == Qt::PlainText && !label->text().isEmpty()) shownTexts.append(label->text());
        }
        const QList<QAbstractButton*> buttons = box->buttons();
        // Going through the titles in the outer loop gives the states in the order of the alert's
        // choices, whatever order the box lists its buttons in.
        for (const QString& title : {QStringLiteral("Keep editing"), QStringLiteral("Export a copy…"), QStringLiteral("Discard")}) {
            for (QAbstractButton* button : buttons) {
                if (button->text() == title) enabled.append(button->isEnabled());
            }
        }
        // The click comes last, since it ends run(); texts and states have to be read while the
        // box is still up.
        for (QAbstractButton* button : buttons) {
            if (button->text() == QStringLiteral("Discard")) button->click();
        }
    });
    MessageBoxAlerts alerts;
    // The last field holds the indexes of the disabled choices: {1} greys out "Export a copy…".
    // The texts carry a right-to-left override (U+202E) and a right-to-left isolate (U+2067),
    // which must be gone from what is shown.
    const int answer = alerts.run(Alert{QStringLiteral("Saved <i>clip\u202Egnp.exe</i>"),
                                        QStringLiteral("Could not write <img src=\"x.png\">\u2067."),
                                        {QStringLiteral("Keep editing"), QStringLiteral("Export a copy…"), QStringLiteral("Discard")},
                                        {},
                                        {1}});
    // The answer is the index of the clicked choice in the alert's list: "Discard" is the third,
    // hence 2.
    EXPECT_EQ(answer, 2);
    // Nor reordered by the direction controls in them.
    EXPECT_TRUE(shownTexts.contains(QStringLiteral("Saved <i>clipgnp.exe</i>")));
    EXPECT_TRUE(shownTexts.contains(QStringLiteral("Could not write <img src=\"x.png\">.")));
    EXPECT_EQ(enabled, (QList<bool>{true, false, true}));
}

// One short button and a short heading leave the box narrow: its explanation still reads in full lines, not a
// column of a few words, and a short one stays on one line.
TEST(MessageBoxAlertsTest, AShortAlertExplainsInFullLines)
{
    const struct {
        QString informative;
        int lines;
    } cases[] = {
        {QStringLiteral("Stop the recording from the Vesk controls or the tray so Vesk can save the video."), 2},
        {QStringLiteral("Keep Vesk open."), 1},
    };
    for (const auto& c : cases) {
        // box() builds the message box without running it, so it can be measured here with no
        // blocking loop. It gets no parent, and the unique_ptr owns it.
        const std::unique_ptr<QMessageBox> box =
            MessageBoxAlerts::box(Alert{QStringLiteral("Finish your recording first"), c.informative, {}, {}}, nullptr);
        // The label gets its real width only once the box is shown and its layout events are
        // handled; measured earlier, the line count would mean nothing.
        box->show();
        QApplication::processEvents();
        // This is the object name Qt gives the explanation's label; the heading is a QLabel too,
        // so the type alone would not tell them apart.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(label, nullptr);
        // The lines the text is laid out in at the label's width.
        const int height = label->heightForWidth(label->width()) - label->contentsMargins().top() - label->contentsMargins().bottom();
        // The integer division drops any remainder smaller than a line, so a few spare pixels of
        // height do not count as another line.
        EXPECT_EQ(height / label->fontMetrics().lineSpacing(), c.lines)
            << c.informative.toStdString() << " is " << height << " px high in " << label->width() << " px";
        box->hide();
    }
}

// Placement is plain geometry and needs no window. The box is centred on the screen and stays
// there if that is clear; otherwise it moves vertically, above or below the other window, and
// keeps its horizontal centre. With no room on either side it goes to the top edge.
TEST(MessageBoxAlertsTest, APlaceClearOfAWindowAboveIt)
{
    const QRect screen(0, 0, 1280, 720);
    const QSize size(500, 200);
    struct Case {
        const char* name;
        QRect clearOf;
        QRect expected;
    };
    // Centred, the 500 × 200 box starts at ((1280 - 500) / 2, (720 - 200) / 2) = (390, 260). For a
    // window from y = 300 it moves up to 300 - 32 - 200 = 68; for one ending at 400 it moves down
    // to 400 + 32 = 432. The last window leaves 150 px above and 150 px below, too little for 200,
    // so y is 0.
    const Case cases[] = {
        {"far from the middle", QRect(790, 584, 480, 126), QRect(390, 260, 500, 200)},
        {"in the middle", QRect(400, 300, 480, 126), QRect(390, 68, 500, 200)},
        {"over the top half", QRect(0, 0, 1280, 400), QRect(390, 432, 500, 200)},
        {"across the middle", QRect(0, 150, 1280, 420), QRect(390, 0, 500, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageBoxAlerts::placement(size, c.clearOf, screen), c.expected);
    }
}

// A question of a running operation: it opens clear of a window kept above it, closes unanswered once the
// operation ends, and does not open when it ended before.
TEST(MessageBoxAlertsTest, OpensClearOfAWindowAboveItAndClosesWhenDismissed)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect controls(QPoint(), QSize(std::min(480, screen.width()), 126));
    // In the middle of the screen, where a centred box would overlap them: the box has to move for
    // the test to pass.
    controls.moveCenter(screen.center());
    Alert alert{QStringLiteral("Restart this recording?"), QStringLiteral("Take 1 will be replaced."),
                {QStringLiteral("Cancel"), QStringLiteral("Restart take")}};
    alert.clearOf = controls;
    alert.dismissal = std::make_shared<AlertDismissal>();
    QRect opened;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        // Read before the dismissal, while the box is still there to be measured; the frame
        // geometry includes the window's border and title bar.
        opened = box->frameGeometry();
        alert.dismissal->dismiss();
    });
    // A dismissed alert answers 0, which is the index of "Cancel" here, so the operation is not
    // restarted.
    EXPECT_EQ(MessageBoxAlerts().run(alert), 0);
    // An empty rectangle intersects nothing, so without this check the next one would pass even if
    // no box had opened.
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_FALSE(opened.intersects(controls));

    bool openedAgain = false;
    QTimer::singleShot(0, [&] {
        if (QMessageBox* box = openDialog<QMessageBox>()) {
            openedAgain = true;
            // Should a box open after all, rejecting it lets run() return, and the test fails
            // instead of hanging.
            box->reject();
        }
    });
    // The alert still carries the dismissal made during the first run, so it is answered without a
    // box.
    EXPECT_EQ(MessageBoxAlerts().run(alert), 0);
    EXPECT_FALSE(openedAgain);
}

// The caller owns the options area and lends the panel a plain pointer. The panel takes the widget
// in while it is open and has to release it before it goes.
TEST(SystemFilePanelsTest, TheOptionsAreaShowsInTheSavePanelAndOutlivesIt)
{
    auto options = std::make_unique<QWidget>();
    options->setObjectName(QStringLiteral("exportOptions"));
    bool shownInPanel = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* panel = openDialog<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        // Being visible is not enough: the widget's window must be the panel itself, or it would
        // be floating on its own.
        shownInPanel = options->window() == panel && options->isVisible();
        panel->reject();
    });
    SystemFilePanels panels;
    const auto chosen = panels.chooseSaveLocation(
        {QStringLiteral("Export capture"), QStringLiteral("Screenshot.png"), QStringLiteral("PNG"),
         {QStringLiteral("png")}, options.get()});
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(shownInPanel);
    // A parent left in place would delete the widget along with itself, and the unique_ptr would
    // then delete it a second time.
    EXPECT_EQ(options->parent(), nullptr) << "the caller keeps its options area and what was chosen in it";
}

TEST(SystemFilePanelsTest, TheOpenSavePanelTakesANewTypeAndLaterPanelsOpenWhereItSaved)
{
    QTemporaryDir folder;
    FilePanels::SavePanel* open = nullptr;
    QString shownName;
    QStringList filters;
    // The request's opened callback has to set `open` before this timer runs in the panel's event
    // loop; the second assertion checks that order.
    QTimer::singleShot(0, [&] {
        QFileDialog* panel = openDialog<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(open, nullptr);
        shownName = open->nameFieldValue();
        panel->setDirectory(folder.path());
        // Changing the type replaces the JPEG filter of the request, and the name set next is
        // completed from the new type: "Report.txt" becomes "Report.txt.png".
        open->setAllowedType(QStringLiteral("PNG image"), {QStringLiteral("png")});
        open->setNameFieldValue(QStringLiteral("Report.txt"));
        filters = panel->nameFilters();
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(panel, "accept");
    });
    SystemFilePanels panels;
    FilePanels::SaveRequest request{QStringLiteral("Export capture"), QStringLiteral("Screenshot.jpg"), QStringLiteral("JPEG image"),
                                    {QStringLiteral("jpg"), QStringLiteral("jpeg")}};
    request.opened = [&open](FilePanels::SavePanel& panel) { open = &panel; };
    const auto chosen = panels.chooseSaveLocation(request);
    EXPECT_EQ(shownName, QStringLiteral("Screenshot.jpg"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("PNG image (*.png)")});
    EXPECT_EQ(chosen, folder.filePath(QStringLiteral("Report.txt.png"))) << "another extension gets the allowed one added";

    QString opensIn;
    QTimer::singleShot(0, [&] {
        QFileDialog* panel = openDialog<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        opensIn = panel->directory().absolutePath();
        panel->reject();
    });
    panels.chooseSaveLocation(request);
    EXPECT_EQ(opensIn, QDir(folder.path()).absolutePath()) << "the next panel opens where the last one saved";

    QTimer::singleShot(0, [&] {
        QFileDialog* panel = openDialog<QFileDialog>();
        ASSERT_NE(panel, nullptr);
        opensIn = panel->directory().absolutePath();
        panel->reject();
    });
    const QString working = QDir::currentPath();
    // The working directory is moved elsewhere so that a panel falling back to it would be
    // noticed. It belongs to the whole process, so it is put back right after the panel closes.
    QDir::setCurrent(QDir::rootPath());
    panels.chooseFiles(FilePanels::OpenRequest::picture(QStringLiteral("Add"), QString()));
    QDir::setCurrent(working);
    EXPECT_EQ(opensIn, QDir(folder.path()).absolutePath()) << "pictures are opened from where Export saves them";
}

// show() returns at once, so the dialog is looked up directly, without a timer. Each call hands
// the one dialog to a new callback, and the earlier callback hears nothing more.
TEST(SystemColorPanelTest, ReportsEachPickToTheLatestRequestOnly)
{
    SystemColorPanel panel;
    QList<QColor> first;
    QList<QColor> second;
    panel.show(QStringLiteral("Custom color"), Qt::red, [&](const QColor& colour) { first.append(colour); });
    QColorDialog* dialog = openDialog<QColorDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Custom color"));
    // Without OK and Cancel there is no final confirmation, so each change of the current colour
    // counts as a pick.
    EXPECT_TRUE(dialog->testOption(QColorDialog::NoButtons));
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(dialog->currentColor(), QColor(Qt::red));
    EXPECT_TRUE(first.isEmpty()) << "showing the current colour is no pick";

    dialog->setCurrentColor(Qt::blue);
    dialog->setCurrentColor(Qt::green);
    EXPECT_EQ(first, (QList<QColor>{QColor(Qt::blue), QColor(Qt::green)}));

    // Opening with yellow changes the dialog's colour but must reach neither callback: `first`
    // stays at two colours and `second` starts with cyan.
    panel.show(QStringLiteral("Custom color"), Qt::yellow, [&](const QColor& colour) { second.append(colour); });
    EXPECT_EQ(openDialog<QColorDialog>(), dialog) << "one panel for the application";
    dialog->setCurrentColor(Qt::cyan);
    EXPECT_EQ(first.size(), 2);
    EXPECT_EQ(second, QList<QColor>{QColor(Qt::cyan)});

    // Closing ends the request, while the dialog object remains and can still change colour.
    dialog->close();
    dialog->setCurrentColor(Qt::magenta);
    EXPECT_EQ(second.size(), 1) << "a closed panel reports nothing more";
}
