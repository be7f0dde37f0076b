/*
 * Drives the styles section, its name sheet and its tile preview as real widgets, on top of a real
 * repository and an editor document. A click or a save starts a task that ends only when the event
 * loop turns. Tests therefore check the in-between state straight after the click, then wait with
 * eventually() or awaitTask() and check the result, and the order of those checks matters. Results
 * show up in the document, its status line, the model's list and the tiles. The sheet is also
 * tested alone, with an action that the test itself holds back and releases.
 */
#include "StyleFixtures.h"

#include "editor/EditorFixtures.h"
#include "editor/document/EditorDocument.h"
#include "styles/CaptureStyleNameSheet.h"
#include "styles/CaptureStylePreview.h"
#include "styles/CaptureStyleRepository.h"
#include "styles/CaptureStyleTile.h"
#include "styles/CaptureStyles.h"
#include "styles/CaptureStylesSection.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace vesk;
using namespace vesk::testing;
using vesk::test::awaitTask;
using vesk::test::eventually;

namespace {

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    // Separators have no text of their own, so a dash stands for them and a whole menu can be
    // compared as one list, order included.
    for (const QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        // The whole text has to match, the ellipsis in "Rename…" included; without a match the
        // result is null.
        if (action->text() == text) return action;
    }
    return nullptr;
}

class StyleViewsTest : public StylesFolder {
protected:
    // Shared with the model, so that a test can also call the repository directly and wait for its
    // worker behind the model's back.
    std::shared_ptr<CaptureStyleRepository> repository = std::make_shared<CaptureStyleRepository>(directory());
    CaptureStyles styles{repository};
    std::unique_ptr<EditorDocument> doc = document(300, 200);

    void saveStyles(const QStringList& names)
    {
        // Each save is awaited before the next starts, because the model refuses an operation
        // while another one runs.
        for (const QString& name : names) awaitTask(styles.save(name, look(), std::nullopt));
    }

    // A shown section whose first load has ended.
    std::unique_ptr<CaptureStylesSection> shownSection()
    {
        // The section refers to the fixture's document and model, so a test has to drop it before
        // the fixture goes; a local variable does.
        auto section = std::make_unique<CaptureStylesSection>(*doc, styles);
        section->resize(280, 500);
        section->show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(eventually([&] { return !styles.busy(); }));
        return section;
    }
};

TEST_F(StyleViewsTest, SectionShowsEmptyTextErrorOrTiles)
{
    writeIndex(R"({"version":2,"styles":[]})");
    // Built here instead of through shownSection(), which would wait until the loading state is
    // already over.
    auto section = std::make_unique<CaptureStylesSection>(*doc, styles);
    section->show();
    // During the first load: the empty text with the spinner, and nothing to save yet.
    EXPECT_TRUE(section->emptyLabel()->isVisible());
    EXPECT_TRUE(section->spinner()->isVisible());
    EXPECT_FALSE(section->saveButton()->isEnabled());

    ASSERT_TRUE(eventually([&] { return !styles.busy(); }));
    EXPECT_EQ(section->errorLabel()->text(), QStringLiteral("The saved styles file could not be read. It has been left unchanged."));
    EXPECT_TRUE(section->retryButton()->isVisible());
    EXPECT_FALSE(section->emptyLabel()->isVisible());
    // Saving stays off after a failed load, in line with the repository, which refuses to save
    // while its index is unreadable.
    EXPECT_FALSE(section->saveButton()->isEnabled());

    // With the refused index gone, a retry finds no file, which counts as an empty list and not as
    // an error.
    Files::removeFile(indexPath());
    section->retryButton()->click();
    ASSERT_TRUE(eventually([&] { return !styles.busy(); }));
    EXPECT_FALSE(section->errorLabel()->isVisible());
    EXPECT_FALSE(section->retryButton()->isVisible());
    EXPECT_EQ(section->emptyLabel()->text(), QStringLiteral("Save a background and frame to reuse on other screenshots."));
    EXPECT_TRUE(section->emptyLabel()->isVisible());
    EXPECT_FALSE(section->spinner()->isVisible());
    // Enabled for every background, "None" included, but not while a background picture is being imported.
    doc->setBackground(QStringLiteral("None"));
    EXPECT_TRUE(section->saveButton()->isEnabled());
    // An import could still change the background, so the look on screen is not yet the one that
    // would be saved.
    doc->setImportingBackground(true);
    EXPECT_FALSE(section->saveButton()->isEnabled());
}

TEST_F(StyleViewsTest, GridShowsTheLastFourAndMenusReachAll)
{
    saveStyles({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")});
    auto section = shownSection();
    ASSERT_EQ(section->tiles().size(), 4);
    // Four styles fit in the grid, so the button that leads to the rest is not needed yet.
    EXPECT_FALSE(section->allStylesButton()->isVisible());
    EXPECT_EQ(section->tiles().last()->nameLabel()->text(), QStringLiteral("Four"));
    EXPECT_EQ(section->tiles().first()->toolTip(), PlainText::toolTip(QStringLiteral("Apply One")));
    EXPECT_EQ(section->tiles().first()->accessibleName(), QStringLiteral("Apply style One"));

    // Saved through the model and not through the section, so the tiles must follow the model's
    // change by themselves. The oldest, "One", drops out of the grid.
    awaitTask(styles.save(QStringLiteral("Fish & Chips"), look(), std::nullopt));
    QStringList shown;
    for (const CaptureStyleTile* tile : section->tiles()) shown << tile->savedStyle().name;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"), QStringLiteral("Fish & Chips")}));
    EXPECT_TRUE(section->allStylesButton()->isVisible());
    EXPECT_EQ(section->allStylesButton()->text(), QStringLiteral("All styles (5)"));

    const QList<QAction*> submenus = section->allStylesButton()->pullDownMenu()->actions();
    ASSERT_EQ(submenus.size(), 5);
    EXPECT_EQ(submenus.first()->text(), QStringLiteral("One"));
    // In a menu a single ampersand marks the shortcut letter, so it is doubled to show one. The
    // style itself keeps the name as typed.
    EXPECT_EQ(submenus.last()->text(), QStringLiteral("Fish && Chips"));
    const QStringList items{QStringLiteral("Apply"), QStringLiteral("Rename…"), QStringLiteral("Update from this screenshot"),
                            QStringLiteral("—"), QStringLiteral("Remove style")};
    for (const QAction* submenu : submenus) {
        ASSERT_TRUE(submenu->menu());
        EXPECT_EQ(actionTexts(submenu->menu()), items);
    }
    // The section is the parent, yet the test owns the menu. As the later local it is destroyed
    // first, which also takes it off its parent's list and prevents a second delete.
    std::unique_ptr<QMenu> context(section->styleMenu(section->tiles().first()->savedStyle(), section.get()));
    // A tile applies its style when clicked, so its context menu is the same list without the
    // leading "Apply".
    EXPECT_EQ(actionTexts(context.get()), items.mid(1));
    EXPECT_TRUE(actionNamed(context.get(), QStringLiteral("Remove style"))->property("destructive").toBool());

    // While a model operation runs everything is disabled and the spinner shows.
    QCoro::Task<> saving = styles.save(QStringLiteral("Six"), look(), std::nullopt);
    // The task runs up to its first wait as soon as it is called, so the model is already busy
    // here without any turn of the event loop.
    EXPECT_FALSE(section->tiles().first()->isEnabled());
    EXPECT_FALSE(section->allStylesButton()->isEnabled());
    EXPECT_FALSE(section->saveButton()->isEnabled());
    EXPECT_TRUE(section->spinner()->isVisible());
    awaitTask(std::move(saving));
    EXPECT_TRUE(section->tiles().first()->isEnabled());
    EXPECT_EQ(section->tiles().last()->savedStyle().name, QStringLiteral("Six"));
}

TEST_F(StyleViewsTest, ApplyingAStyleChangesTheLookOnce)
{
    awaitTask(styles.save(QStringLiteral("Sunset"), look(QStringLiteral("Sunset"), 72), std::nullopt));
    awaitTask(styles.save(QStringLiteral("Photo"), look(QStringLiteral("Custom image"), 10, picture(30, 20)), std::nullopt));
    auto section = shownSection();
    ASSERT_EQ(section->tiles().size(), 2);

    QTest::mouseClick(section->tiles().first(), Qt::LeftButton);
    // The click returns before the style has been read; until that ends the section counts as
    // applying and saving is off.
    EXPECT_TRUE(section->applying());
    EXPECT_FALSE(section->saveButton()->isEnabled());
    ASSERT_TRUE(eventually([&] { return !section->applying(); }));
    EXPECT_EQ(doc->background(), QStringLiteral("Sunset"));
    EXPECT_EQ(doc->padding(), 72);
    EXPECT_EQ(doc->info(), QStringLiteral("Applied Sunset."));

    // An edit while the style is read: nothing is applied.
    const SavedCaptureStyle photo = section->tiles().last()->savedStyle();
    section->tiles().last()->click();
    // No event has been handled since the click, so the revision changes before the answer can
    // arrive. The result then belongs to an older image and is dropped with a message.
    doc->setRevision(doc->revision() + 1);
    ASSERT_TRUE(eventually([&] { return !section->applying(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("The image changed. Apply the style again."));
    EXPECT_EQ(doc->background(), QStringLiteral("Sunset"));

    // The section leaving the screen abandons the apply silently.
    section->tiles().last()->click();
    section->hide();
    EXPECT_FALSE(section->applying());
    awaitTask(repository->list()); // the worker has answered the abandoned read by now
    // Lets a late answer be delivered, so that the next two checks would notice if it were still
    // applied.
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->background(), QStringLiteral("Sunset"));
    // Still the message of the attempt before: giving up because the section was hidden writes
    // nothing to the status line.
    EXPECT_EQ(doc->info(), QStringLiteral("The image changed. Apply the style again."));

    section->show();
    // Applying reads the picture from disk, so a missing file is reported in the status line and
    // the look stays as it was.
    Files::removeFile(directory() + QLatin1Char('/') + SavedCaptureStyle::pictureFileName(*photo.imageID));
    section->tiles().last()->click();
    ASSERT_TRUE(eventually([&] { return !section->applying(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("This style’s background image is missing or unreadable. Choose an image and update the style."));
    EXPECT_EQ(doc->background(), QStringLiteral("Sunset"));
}

TEST_F(StyleViewsTest, UpdateAndRemoveReportInTheStatusLine)
{
    saveStyles({QStringLiteral("First"), QStringLiteral("Second")});
    auto section = shownSection();
    const SavedCaptureStyle first = styles.styles().first();

    doc->setBackground(QStringLiteral("Paper"));
    doc->setPadding(90);
    // One menu serves all three triggers below. It was built for the style as first saved and
    // still reaches it after the update, because the id stays the same.
    std::unique_ptr<QMenu> menu(section->styleMenu(first, section.get()));
    actionNamed(menu.get(), QStringLiteral("Update from this screenshot"))->trigger();
    ASSERT_TRUE(eventually([&] { return !styles.busy(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("Updated style First."));
    // The update goes into the existing style: same id, same place, new background and padding.
    EXPECT_EQ(styles.styles().first().id, first.id);
    EXPECT_EQ(styles.styles().first().background, QStringLiteral("Paper"));
    EXPECT_EQ(styles.styles().first().padding, 90);

    QCoro::Task<> busy = styles.save(QStringLiteral("Third"), look(), std::nullopt);
    actionNamed(menu.get(), QStringLiteral("Update from this screenshot"))->trigger();
    // Checked without waiting: the refusal comes at once, and the update is not queued for later.
    EXPECT_EQ(doc->info(), QStringLiteral("Wait for the current style operation to finish."));
    awaitTask(std::move(busy));

    actionNamed(menu.get(), QStringLiteral("Remove style"))->trigger();
    ASSERT_TRUE(eventually([&] { return !styles.busy(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("Removed style First. Your screenshots are unchanged."));
    // "Third" was added in between, so three styles less the removed one leave two, in the model
    // and in the grid.
    EXPECT_EQ(styles.styles().size(), 2);
    EXPECT_EQ(section->tiles().size(), 2);
}

TEST_F(StyleViewsTest, SaveAndRenameGoThroughTheNameSheet)
{
    saveStyles({QStringLiteral("Dark")});
    auto section = shownSection();
    doc->setBackground(QStringLiteral("Midnight"));

    section->saveButton()->click();
    // This pointer is good only while the sheet is open. The section returns null after it closes
    // and another sheet for the next request, so it is fetched again for the rename.
    CaptureStyleNameSheet* sheet = section->nameSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(section->naming());
    EXPECT_FALSE(section->naming()->isRename());
    // The look is already in the request when the sheet opens, taken from the document as it is
    // now.
    EXPECT_EQ(section->naming()->presentation->background, QStringLiteral("Midnight"));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Save screenshot style"));
    sheet->nameField()->setText(QStringLiteral("  Blue  "));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return !section->nameSheet(); }));
    EXPECT_FALSE(section->naming());
    EXPECT_EQ(doc->info(), QStringLiteral("Saved style Blue."));
    EXPECT_EQ(styles.styles().last().name, QStringLiteral("Blue"));
    EXPECT_EQ(styles.styles().last().background, QStringLiteral("Midnight"));

    std::unique_ptr<QMenu> menu(section->styleMenu(styles.styles().first(), section.get()));
    actionNamed(menu.get(), QStringLiteral("Rename…"))->trigger();
    sheet = section->nameSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Dark"));
    // Differs from the saved "Blue" in letter case only, which the repository treats as the same
    // name.
    sheet->nameField()->setText(QStringLiteral("BLUE"));
    sheet->confirmButton()->click();
    // A failure leaves the sheet open, so the wait is for the end of its work. After a success the
    // wait is for the sheet to be gone, and the old pointer must not be used again.
    ASSERT_TRUE(eventually([&] { return !sheet->busy(); }));
    EXPECT_EQ(sheet->errorLabel()->text(), QStringLiteral("A style with that name already exists. Choose another name, or update the existing style."));
    EXPECT_TRUE(sheet->isVisible());
    sheet->nameField()->setText(QStringLiteral("Night "));
    sheet->confirmButton()->click();
    ASSERT_TRUE(eventually([&] { return !section->nameSheet(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("Renamed style to Night."));
    EXPECT_EQ(section->tiles().first()->savedStyle().name, QStringLiteral("Night"));
}

class NameSheetTest : public ::testing::Test {
protected:
    // An action that waits until the test lets it end, failing with `failWith` unless that is empty.
    struct Pending {
        // Names in the order the action got them, which shows both what was submitted and how
        // often.
        QStringList received;
        bool release = false;
        QString failWith;
    };
    // Shared with the running action, which may still be asleep when the test body ends.
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();

    // Static, with its parameters by value, so the coroutine keeps its own copies across each wait
    // and depends neither on the fixture nor on the callback that started it.
    static QCoro::Task<> waitFor(std::shared_ptr<Pending> pending, QString name)
    {
        // Noted before the first wait, so a test can check the name right after the click.
        pending->received << name;
        while (!pending->release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Taken back so that one release ends one action; the next submit waits again.
        pending->release = false;
        if (!pending->failWith.isEmpty()) throw VeskError(pending->failWith);
    }

    std::unique_ptr<CaptureStyleNameSheet> sheet(StyleNameRequest request)
    {
        auto made = std::make_unique<CaptureStyleNameSheet>(std::move(request), [p = pending](QString name) { return waitFor(p, std::move(name)); });
        made->show();
        return made;
    }
};

TEST_F(NameSheetTest, OpensForTheRequest)
{
    // A request that carries a saved style opens as a rename with its name filled in; one that
    // carries a look instead opens as a save.
    auto rename = sheet(StyleNameRequest{QUuid::createUuid(), savedStyle(QStringLiteral("Dark")), std::nullopt});
    EXPECT_EQ(rename->windowTitle(), QStringLiteral("Rename style"));
    EXPECT_EQ(rename->nameField()->text(), QStringLiteral("Dark"));
    EXPECT_TRUE(eventually([&] { return rename->nameField()->hasFocus(); }));
    EXPECT_EQ(rename->confirmButton()->text(), QStringLiteral("Rename"));
    EXPECT_TRUE(rename->confirmButton()->isEnabled());
    const auto explanation = QStringLiteral("Keeps the background, padding, corners and shadow. Your screenshot and annotations stay separate.");
    // The explanation is found by its text at any depth of the sheet, so the check does not depend
    // on the layout.
    const auto hasExplanation = [&](const QWidget* widget) {
        for (const QLabel* label : widget->findChildren<QLabel*>()) {
            if (label->text() == explanation) return true;
        }
        return false;
    };
    EXPECT_FALSE(hasExplanation(rename.get()));
    rename->close();

    auto save = sheet(StyleNameRequest{QUuid::createUuid(), std::nullopt, look()});
    EXPECT_EQ(save->windowTitle(), QStringLiteral("Save screenshot style"));
    EXPECT_TRUE(hasExplanation(save.get()));
    EXPECT_EQ(save->confirmButton()->text(), QStringLiteral("Save style"));
    EXPECT_TRUE(save->nameField()->text().isEmpty());
    EXPECT_EQ(save->nameField()->placeholderText(), QStringLiteral("Style name"));
    EXPECT_EQ(save->width(), 370);

    struct Case {
        QString typed;
        bool enabled;
    };
    const QString accent = QStringLiteral("e\u0301"); // one character of two code points
    // Sixty accented letters are 120 code units yet pass, so characters as read are counted.
    // Blanks alone count as empty, but 59 letters and two blanks make 61 and are refused: the
    // limit applies to the text as typed, unlike in the repository, which trims first.
    for (const Case& c : {Case{QString(), false}, Case{QStringLiteral("   "), false}, Case{QStringLiteral("Blue"), true},
                          Case{accent.repeated(60), true}, Case{accent.repeated(61), false},
                          Case{QString(59, QLatin1Char('a')) + QStringLiteral("  "), false}}) {
        save->nameField()->setText(c.typed);
        EXPECT_EQ(save->confirmButton()->isEnabled(), c.enabled) << c.typed.size();
        // Return submits only what the button would.
        QTest::keyClick(save->nameField(), Qt::Key_Return);
        EXPECT_EQ(save->busy(), c.enabled);
        if (c.enabled) {
            // The action has to fail here, since a success would close the sheet before the
            // remaining cases are typed.
            pending->failWith = QStringLiteral("Try another.");
            pending->release = true;
            ASSERT_TRUE(eventually([&] { return !save->busy(); }));
        }
    }
    // Two of the six cases got through, so Return did nothing while the button was disabled.
    EXPECT_EQ(pending->received, (QStringList{QStringLiteral("Blue"), accent.repeated(60)}));
}

TEST_F(NameSheetTest, LocksWhileTheActionRunsAndShowsItsFailure)
{
    auto save = sheet(StyleNameRequest{QUuid::createUuid(), std::nullopt, look()});
    QSignalSpy finished(save.get(), &QDialog::finished);
    save->nameField()->setText(QStringLiteral("  Blue  "));
    save->confirmButton()->click();
    EXPECT_EQ(pending->received, QStringList{QStringLiteral("Blue")});
    EXPECT_FALSE(save->nameField()->isEnabled());
    EXPECT_FALSE(save->cancelButton()->isEnabled());
    EXPECT_FALSE(save->confirmButton()->isEnabled());
    EXPECT_TRUE(save->spinner()->isVisible());
    // Neither Escape nor close() may shut the sheet while the action runs, or its failure would
    // have nowhere to show.
    QTest::keyClick(save.get(), Qt::Key_Escape);
    save->close();
    EXPECT_TRUE(save->isVisible());

    pending->failWith = QStringLiteral("Wait for the current style operation to finish.");
    pending->release = true;
    ASSERT_TRUE(eventually([&] { return !save->busy(); }));
    EXPECT_TRUE(save->errorLabel()->isVisible());
    EXPECT_EQ(save->errorLabel()->text(), pending->failWith);
    EXPECT_EQ(save->errorLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The action received the trimmed name, but the field keeps the text as typed for another try.
    EXPECT_EQ(save->nameField()->text(), QStringLiteral("  Blue  "));
    EXPECT_TRUE(save->confirmButton()->isEnabled());
    EXPECT_FALSE(save->spinner()->isVisible());

    // The next submit clears the old message at once; success closes the sheet.
    pending->failWith.clear();
    save->confirmButton()->click();
    // Checked before the action is released, so it is the submit that clears the message and not
    // the success.
    EXPECT_FALSE(save->errorLabel()->isVisible());
    pending->release = true;
    ASSERT_TRUE(eventually([&] { return !finished.isEmpty(); }));
    // The signal's argument is the dialog's result, which tells a completed save from a cancelled
    // sheet.
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    EXPECT_FALSE(save->isVisible());
}

TEST_F(StyleViewsTest, PreviewFetchesPerStyleValue)
{
    awaitTask(styles.save(QStringLiteral("Mint"), look(QStringLiteral("Mint"), 60), std::nullopt));
    SavedCaptureStyle style = styles.styles().first();
    CaptureStylePreview preview(style, styles);
    preview.resize(120, 64);
    preview.show();
    ASSERT_TRUE(eventually([&] { return preview.image().has_value(); }));
    const qint64 first = preview.image()->cacheKey();
    // 200 × 140 letterboxed in 114 × 58: aspect kept, 3 points from the top and bottom edges.
    const QRectF drawn = preview.pictureRect();
    EXPECT_NEAR(drawn.top(), 3, 0.01);
    EXPECT_NEAR(drawn.height(), 58, 0.01);
    EXPECT_NEAR(drawn.width() / drawn.height(), 200.0 / 140.0, 0.01);
    EXPECT_NEAR(drawn.center().x(), 60, 0.01);

    // A retitle alone fetches again; the old picture stays until the new one is there.
    awaitTask(styles.rename(style.id, QStringLiteral("Fresh")));
    preview.setSavedStyle(styles.styles().first());
    // Checked before any event is handled, so the new thumbnail cannot have arrived yet.
    EXPECT_EQ(preview.image()->cacheKey(), first);
    ASSERT_TRUE(eventually([&] { return preview.image()->cacheKey() != first; }));

    // A style that cannot be drawn shows the placeholder.
    SavedCaptureStyle gone = style;
    // An id that the repository does not know makes the thumbnail fail, and the old picture must
    // go instead of standing for the wrong style.
    gone.id = QUuid::createUuid();
    preview.setSavedStyle(gone);
    ASSERT_TRUE(eventually([&] { return !preview.image(); }));
    EXPECT_TRUE(preview.pictureRect().isNull());

    // A late thumbnail for a preview that has left the screen is dropped.
    preview.setSavedStyle(styles.styles().first());
    // Hidden before the event loop turns, so the request has started but its answer has not been
    // delivered. The style does exist, and its picture would appear if the preview still listened.
    preview.hide();
    // Waits for the repository's worker, as in the test of the abandoned apply; the events handled
    // next would deliver the late thumbnail.
    awaitTask(repository->list());
    QCoreApplication::processEvents();
    EXPECT_FALSE(preview.image());
}

} // namespace
