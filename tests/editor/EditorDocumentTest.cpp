/*
 * Checks how an EditorDocument takes over a saved project, guards its own state and steps through
 * undo and redo. The ProjectFile tests encode an EditorProject, write the bytes to one fixed path
 * in a temporary folder, pass that path to document() and compare the result with either the
 * project or the plain capture. The other tests build a document without a project and drive its
 * setters directly. Within a test the steps build on each other: the counters, the undo stack and
 * the info sentence carry over from one block to the next, so moving a call changes the numbers
 * expected later.
 */
#include "EditorFixtures.h"
#include "support/PngHeader.h"

#include "editor/document/EditorProject.h"
#include "editor/tools/SmartHighlightModel.h"
#include "library/Files.h"
#include "library/VeskError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// Holds the folder the project files are written to. GoogleTest builds a new fixture for each
// test, so a file written by one test is not there for the next, and QTemporaryDir removes the
// folder when the fixture is destroyed.
class ProjectFile : public ::testing::Test {
protected:
    // Returns the path to pass to document(). The name is the same on each call, so a second write
    // replaces the first project, and Truncate keeps the tail of a longer earlier file from
    // staying behind. The QFile is closed as the function returns, which puts the bytes on disk
    // before the caller can open the path.
    QString write(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("capture.vesk"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    // The background, padding and image size differ from what a plain capture shows (None, 64 and
    // the size given to document()), so a test can tell whether the project was taken over. It
    // holds one arrow and one highlight because the two count differently for text detection. The
    // shadow stays unset on purpose: the first test relies on that.
    static EditorProject project()
    {
        EditorProject p;
        p.basePNG = pngBytes(solidImage(30, 20, Qt::blue));
        p.annotations = {mark(EditTool::arrow, {1, 1}, {20, 10}), mark(EditTool::highlight, {0, 0}, {5, 5})};
        p.background = QStringLiteral("Sunset");
        p.padding = 32;
        p.radius = 4;
        return p;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(ProjectFile, TakesOverBaseMarksAndFraming)
{
    EditorProject p = project();
    p.backgroundPNG = pngBytes(solidImage(8, 8, Qt::green));
    // The capture is 100 × 80 and the project's base 30 × 20, so the size of base() shows which of
    // the two the document uses.
    const auto doc = document(100, 80, write(p.encode()));
    EXPECT_EQ(doc->base().size(), QSize(30, 20));
    EXPECT_EQ(doc->annotations(), p.annotations);
    EXPECT_EQ(doc->background(), QStringLiteral("Sunset"));
    EXPECT_EQ(doc->padding(), 32);
    EXPECT_EQ(doc->radius(), 4);
    EXPECT_TRUE(doc->shadow()) << "an absent shadow means on";
    ASSERT_TRUE(doc->customBackground());
    EXPECT_EQ(doc->customBackground()->size(), QSize(8, 8));
    // The project brings an arrow and a highlight in one assignment. The arrow moves the counter
    // from 0 to 1, while the highlight adds nothing to it. Loading is not an edit, so revision()
    // stays 0 and there is nothing to undo.
    EXPECT_EQ(doc->highlightSourceRevision(), 1) << "the marks other than highlights came in through the change rule";
    EXPECT_EQ(doc->revision(), 0);
    EXPECT_TRUE(doc->undoStack().isEmpty());
    EXPECT_EQ(doc->info(), QStringLiteral("Drag on the image to annotate."));
    EXPECT_FALSE(doc->refusedProject());

    p.shadow = false;
    // A custom background that can't be decoded is treated more mildly than a base image that
    // can't: here the marks still load, while the next test expects a bad base image to refuse the
    // whole project.
    p.backgroundPNG = QByteArray("not a picture");
    const auto second = document(100, 80, write(p.encode()));
    EXPECT_FALSE(second->shadow());
    EXPECT_FALSE(second->customBackground()) << "an unreadable background only loses the picture";
    EXPECT_EQ(second->annotations().size(), 2);
}

TEST_F(ProjectFile, RefusedProjectsLeaveThePlainCaptureAndAreRemembered)
{
    EditorProject newer = project();
    newer.version = 2;
    EditorProject noImage = project();
    noImage.basePNG = QByteArray("garbage");
    // The tool name is changed in the parsed JSON because the tool field of an Annotation is an
    // EditTool, which has no value for "lasso".
    Json::Ordered unknownTool = Json::parseOrdered(project().encode(), QStringLiteral("test"));
    unknownTool["annotations"][0]["tool"] = "lasso";
    // Four different reasons to refuse: a version above 1, a base image that is no picture, an
    // unknown tool name, and JSON that lacks its closing brace.
    const QList<QByteArray> refused{newer.encode(), noImage.encode(), Json::encode(unknownTool), QByteArray("{\"version\":1")};
    for (const QByteArray& bytes : refused) {
        const QString path = write(bytes);
        const auto doc = document(100, 80, path);
        EXPECT_EQ(doc->base().size(), QSize(100, 80));
        EXPECT_TRUE(doc->annotations().isEmpty());
        EXPECT_EQ(doc->background(), QStringLiteral("None"));
        EXPECT_EQ(doc->padding(), 64);
        // The refused projects hold an arrow, which would have raised this counter to 1. A 0 shows
        // that no marks were assigned before the refusal.
        EXPECT_EQ(doc->highlightSourceRevision(), 0);
        // This has to be an ASSERT, since the next two lines dereference the refusal. The first 30
        // bytes in the message tell which entry of the list failed.
        ASSERT_TRUE(doc->refusedProject()) << bytes.left(30).constData();
        EXPECT_EQ(doc->refusedProject()->path, path);
        EXPECT_FALSE(doc->refusedProject()->reason.isEmpty());
    }
    EXPECT_FALSE(document(100, 80, folder.filePath(QStringLiteral("absent.vesk")))->refusedProject()) << "no project is no refusal";
}

TEST_F(ProjectFile, HostileProjectFilesAreRefusedWithTheirSentenceAndLeftAsTheyWere)
{
    // The same path that write() uses. The pipe, folder and link cases create their own entry here
    // without going through write(), so the two names have to stay equal.
    const QString path = folder.filePath(QStringLiteral("capture.vesk"));
    const QByteArray good = project().encode();
    // Parses the good project anew on each call, so the changes of one case never reach another.
    const auto withMember = [&](const char* key, const Json::Ordered& value) {
        Json::Ordered changed = Json::parseOrdered(good, QStringLiteral("test"));
        changed[key] = value;
        return Json::encode(changed);
    };
    const auto withText = [&](qsizetype length) {
        EditorProject p = project();
        Annotation words = mark(EditTool::text, {1, 1}, {200, 60});
        words.text = QString(length, QLatin1Char('w'));
        p.annotations = {words};
        return p.encode();
    };
    EditorProject hugeBase = project();
    hugeBase.basePNG = test::pngDeclaring(100'000, 100'000);
    // Wraps the bytes in a function that writes them later. They are captured by value because the
    // argument is often a temporary, gone by the time the loop runs the function.
    const auto regular = [&](const QByteArray& bytes) { return [&, bytes] { write(bytes); }; };
    // Each case creates its entry through make rather than while the table is built, because all
    // of them use the same path and the folder is cleared before each one. For broken JSON the
    // sentence names the byte where reading stopped, counted from 1: an empty file fails at byte
    // 1, and one cut after 288 bytes fails at byte 289.
    const struct {
        const char* what;
        std::function<void()> make;
        QString reason;
    } cases[] = {
        {"empty", regular({}), QStringLiteral("The editor project is not valid JSON (syntax error at byte 1).")},
        {"truncated", regular(good.left(288)), QStringLiteral("The editor project is not valid JSON (syntax error at byte 289).")},
        {"invalid UTF-8", regular(withMember("background", "x").replace("\"background\":\"x\"", "\"background\":\"\xff\"")),
         QStringLiteral("The editor project is not valid JSON (syntax error at byte 543).")},
        {"a string where a number belongs", regular(withMember("padding", "64")), QStringLiteral("The value \"padding\" must be a number.")},
        {"a huge number", regular(QByteArray(good).replace("\"version\":1", "\"version\":1e999")),
         QStringLiteral("The editor project holds a number too large to read.")},
        {"a million-character text", regular(withText(1'000'000)),
         QStringLiteral("A text in the editable project is longer than 5000 characters.")},
        {"a base image of 100,000 × 100,000 pixels", regular(hugeBase.encode()),
         QStringLiteral("The base image of the editable project could not be decoded.")},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         QStringLiteral("Expected a regular file at %1. It was left untouched.").arg(path)},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, QStringLiteral("Expected a regular file at %1. It was left untouched.").arg(path)},
        {"a symbolic link", [&] {
             // The link points to a complete, valid project, so the refusal can come from nothing
             // but the link itself. Its target is relative and resolves inside the same folder.
             write(good);
             ASSERT_TRUE(QFile::rename(path, folder.filePath(QStringLiteral("elsewhere.vesk"))));
             ASSERT_EQ(::symlink("elsewhere.vesk", QFile::encodeName(path).constData()), 0);
         }, QStringLiteral("Expected a regular file at %1. It was left untouched.").arg(path)},
    };
    const auto clear = [&] {
        // QDir::System is needed to list the pipe, which Qt counts as neither a normal file nor a
        // folder. Without it the pipe would stay behind and block the path for the next case.
        for (const QString& name : QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString entry = folder.filePath(name);
            // isDir() follows links, so a link to a folder would look like a folder. The extra
            // check makes sure that a link is removed itself and not the contents it points to.
            QFileInfo(entry).isDir() && !QFileInfo(entry).isSymLink() ? void(QDir(entry).removeRecursively()) : void(QFile::remove(entry));
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        c.make();
        const QFileInfo before(path);
        // Reads the bytes before the document opens the path, to compare them afterwards. Folders,
        // pipes and links are skipped: opening a pipe that has no writer would block the test.
        const QByteArray bytes = before.isFile() && !before.isSymLink() ? Files::readAll(path) : QByteArray();
        const auto doc = document(100, 80, path);
        ASSERT_TRUE(doc->refusedProject());
        EXPECT_EQ(doc->refusedProject()->reason, c.reason);
        // The status sentence starts with the reason and may go on after it, so only the start is
        // compared.
        EXPECT_TRUE(doc->info().startsWith(doc->refusedProject()->reason));
        EXPECT_EQ(doc->base().size(), QSize(100, 80));
        if (before.isFile() && !before.isSymLink()) { EXPECT_EQ(Files::readAll(path), bytes); }
    }
    clear();
    // The limit is inclusive: a text of exactly Annotation::maximumTextLength characters is
    // accepted, while the million characters above are refused.
    EXPECT_FALSE(document(100, 80, write(withText(Annotation::maximumTextLength)))->refusedProject());
}

TEST(EditorDocument, ToolAndSelectionRulesRunInsideEachAssignment)
{
    const auto doc = document();
    // Counts the notifications and not just the values, because the last check is about a signal
    // sent for a value that stays the same.
    QSignalSpy cropSpy(doc.get(), &EditorDocument::cropSelectionChanged);
    // Sets all three selections first, so that each tool change shows which ones it keeps. Crop
    // keeps the crop and drops the other two, smart select keeps the region and drops the crop,
    // and select leaves a running choice of a magnifier source alone.
    doc->setCropSelection(QRectF(0, 0, 10, 10));
    doc->setRegionSelection(ImageRegions::Selection{QRectF(1, 1, 2, 2), 4});
    doc->setChoosingMagnifierSource(true);

    doc->setTool(EditTool::crop);
    EXPECT_TRUE(doc->cropSelection());
    EXPECT_FALSE(doc->regionSelection());
    EXPECT_FALSE(doc->choosingMagnifierSource());

    doc->setRegionSelection(ImageRegions::Selection{QRectF(1, 1, 2, 2), 4});
    doc->setTool(EditTool::smartSelect);
    EXPECT_TRUE(doc->regionSelection());
    EXPECT_FALSE(doc->cropSelection());

    doc->setChoosingMagnifierSource(true);
    doc->setTool(EditTool::select);
    EXPECT_TRUE(doc->choosingMagnifierSource());
    doc->setSelectedID(std::nullopt);
    EXPECT_FALSE(doc->choosingMagnifierSource()) << "any assignment of the selection ends choosing a source";

    // The crop selection has been empty since the change to smart select, so the one extra signal
    // comes from clearing something already clear.
    const int before = cropSpy.count();
    doc->setTool(EditTool::arrow);
    EXPECT_EQ(cropSpy.count(), before + 1) << "rules assign, and notify, even an unchanged value";
}

TEST(EditorDocument, OnlyMarksOtherThanHighlightsRestartTextDetection)
{
    const auto doc = document();
    // Puts the model into a state that a restart would visibly undo: ready becomes idle and the
    // map disappears.
    doc->smartHighlighter().setState(SmartHighlightModel::State::ready);
    doc->smartHighlighter().setMap(HighlightMap{});
    Annotation highlight = mark(EditTool::highlight, {0, 0}, {50, 10});
    // Four changes that touch highlights at most: adding one, moving it, removing it, and
    // assigning the list it already has. None of them may count as a change to the picture that
    // text detection reads.
    doc->add(highlight);
    highlight = highlight.translated(5, 5);
    doc->setAnnotations({highlight});
    doc->setAnnotations({});
    doc->setAnnotations(doc->annotations());
    EXPECT_EQ(doc->highlightSourceRevision(), 0);
    EXPECT_EQ(doc->smartHighlighter().state(), SmartHighlightModel::State::ready);

    Annotation box = mark(EditTool::rectangle, {0, 0}, {50, 10});
    doc->add(box);
    EXPECT_EQ(doc->highlightSourceRevision(), 1);
    EXPECT_EQ(doc->smartHighlighter().state(), SmartHighlightModel::State::idle);
    EXPECT_FALSE(doc->smartHighlighter().map());
    doc->nudgeSelected(1, 0);
    EXPECT_EQ(doc->highlightSourceRevision(), 1) << "the arrow tool has no selected mark to nudge";
    // Nudging needs both the select tool and a selected mark. With both in place the rectangle
    // moves, and moving a mark that is no highlight raises the counter from 1 to 2.
    doc->setTool(EditTool::select);
    doc->setSelectedID(box.id);
    doc->nudgeSelected(1, 0);
    EXPECT_EQ(doc->highlightSourceRevision(), 2);
}

TEST(EditorDocument, ApplyStyleChecksEveryConditionBeforeChangingAnything)
{
    const auto doc = document();
    const QImage picture = solidImage(4, 4, Qt::red);
    const auto style = [&](QString background, double padding, double radius, bool withPicture = false) {
        CapturePresentation p;
        p.background = background;
        p.padding = padding;
        p.radius = radius;
        p.shadow = false;
        if (withPicture) p.customImage = picture;
        return p;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry breaks one condition: padding above 500, a negative radius, an infinite padding,
    // a background name that is not accepted, and the custom background without a picture. The
    // accepted call further down uses padding 500 and radius 0, so both of those bounds are
    // inclusive.
    for (const CapturePresentation& refused : {style("Mint", 500.5, 0), style("Mint", 10, -1), style("Mint", inf, 0),
                                               style("Ocean", 10, 10), style("Custom image", 10, 10)}) {
        EXPECT_THROW(doc->applyStyle(refused, QStringLiteral("Style")), VeskError);
    }
    doc->setProcessingPixels(true);
    EXPECT_THROW(doc->applyStyle(style("Mint", 10, 10), QStringLiteral("Style")), VeskError);
    doc->setProcessingPixels(false);
    // Checked after all six refused calls together: had one of them changed the background or
    // recorded an undo step before throwing, it would show here.
    EXPECT_EQ(doc->background(), QStringLiteral("None"));
    EXPECT_TRUE(doc->undoStack().isEmpty());

    doc->applyStyle(style("Custom image", 500, 0, true), QStringLiteral("Launch"));
    EXPECT_EQ(doc->background(), QStringLiteral("Custom image"));
    EXPECT_EQ(doc->padding(), 500);
    EXPECT_FALSE(doc->shadow());
    EXPECT_EQ(doc->info(), QStringLiteral("Applied Launch."));
    EXPECT_EQ(doc->undoStack().size(), 1);
    EXPECT_TRUE(doc->captureStyle().customImage);

    doc->setBackground(QStringLiteral("Mint"));
    EXPECT_FALSE(doc->captureStyle().customImage) << "a leftover picture belongs to the custom background only";
    // One undo goes from Mint straight back to None. Assigning the background directly recorded no
    // step of its own, so the only step is the one from applyStyle, and its snapshot was taken
    // before the picture came in.
    doc->undo();
    EXPECT_EQ(doc->background(), QStringLiteral("None"));
    EXPECT_FALSE(doc->customBackground());
}

TEST(EditorDocumentUndo, KeepsThirtyStepsAndANewEditEmptiesRedo)
{
    const auto doc = document();
    QList<QUuid> ids;
    // One edit more than the stack holds. The 31st add pushes out the oldest step, so 30 undos
    // lead back to the state after the first add and not to an empty document. The revision still
    // counts all 31.
    for (int i = 0; i < 31; ++i) {
        Annotation a = mark(EditTool::rectangle, {double(i), 0}, {double(i) + 5, 5});
        ids.append(a.id);
        doc->add(a);
    }
    EXPECT_EQ(doc->undoStack().size(), 30);
    EXPECT_EQ(doc->revision(), 31);
    while (!doc->undoStack().isEmpty()) doc->undo();
    ASSERT_EQ(doc->annotations().size(), 1) << "the first edit can no longer be undone";
    EXPECT_EQ(doc->annotations().first().id, ids.first());
    EXPECT_EQ(doc->redoStack().size(), 30);
    EXPECT_EQ(doc->info(), QStringLiteral("Undid the last edit."));

    doc->redo();
    EXPECT_EQ(doc->annotations().size(), 2);
    EXPECT_EQ(doc->info(), QStringLiteral("Redid the last edit."));
    // One redo has been used, so 29 were left before this add. A new edit drops them all, since
    // they would lead on from a state that no longer exists.
    doc->add(mark(EditTool::line, {0, 0}, {1, 1}));
    EXPECT_TRUE(doc->redoStack().isEmpty());
}

TEST(EditorDocumentUndo, RestoresContentButNotToolSettings)
{
    const auto doc = document();
    const QImage original = doc->base();
    Annotation a = mark(EditTool::rectangle, {0, 0}, {10, 10});
    doc->add(a);
    // Equal data pointers prove that QImage's implicit sharing still holds. A snapshot that
    // detached would copy all pixels for each undo step.
    EXPECT_EQ(doc->snapshot().base.constBits(), original.constBits()) << "snapshots share the image";
    // These are changed after the edit, so the snapshot behind the undo was taken while the old
    // values were set. If undo restored tool settings, the old ones would return.
    doc->setInk(Ink{0, 0, 1, 1});
    doc->setLineWidth(9);
    doc->setTool(EditTool::pen);
    const int revision = doc->revision();
    const int detection = doc->highlightSourceRevision();
    doc->undo();
    EXPECT_TRUE(doc->annotations().isEmpty());
    EXPECT_EQ(doc->ink(), (Ink{0, 0, 1, 1}));
    EXPECT_EQ(doc->lineWidth(), 9);
    EXPECT_EQ(doc->tool(), EditTool::pen);
    EXPECT_GT(doc->revision(), revision);
    EXPECT_GT(doc->highlightSourceRevision(), detection) << "every restore replaces the base image";
    doc->redo();
    EXPECT_EQ(doc->selectedID(), a.id) << "the restored state's selection comes back";
}

TEST(EditorDocumentUndo, UndoWithTheCropToolShowsTheLargestCropOfTheAspect)
{
    const auto doc = document(1000, 500);
    doc->add(mark(EditTool::line, {0, 0}, {1, 1}));
    doc->setCropAspect(CropAspect::square);
    doc->selectTool(EditTool::crop);
    // The largest square in 1000 × 500 has a side of 500 and is centred: (1000 − 500) / 2 = 250
    // from the left.
    EXPECT_EQ(doc->cropSelection(), QRectF(250, 0, 500, 500));
    doc->setCropSelection(QRectF(0, 0, 10, 10));
    // Undo drops the small crop drawn by hand and computes the largest one again, because the
    // restored image may have another size. With a tool other than crop, as in the last step, it
    // leaves no crop selection at all.
    doc->undo();
    EXPECT_EQ(doc->tool(), EditTool::crop);
    EXPECT_EQ(doc->cropSelection(), QRectF(250, 0, 500, 500));

    doc->redo();
    doc->selectTool(EditTool::line);
    doc->undo();
    EXPECT_FALSE(doc->cropSelection());
}

TEST(EditorDocumentUndo, UndoCancelsARunningPixelTask)
{
    const auto doc = document();
    doc->add(mark(EditTool::line, {0, 0}, {1, 1}));
    // Sets only the flag and starts no real task. Undo must clear it and still take back the edit,
    // as the info sentence shows.
    doc->setProcessingPixels(true);
    doc->undo();
    EXPECT_FALSE(doc->processingPixels());
    EXPECT_FALSE(doc->pixelOperationID());
    EXPECT_EQ(doc->info(), QStringLiteral("Undid the last edit."));
}

TEST(EditorDocumentUndo, AGestureIsOneStepAndCancelPutsEverythingBack)
{
    const auto doc = document();
    Annotation a = mark(EditTool::rectangle, {0, 0}, {10, 10});
    doc->add(a);
    doc->add(mark(EditTool::line, {0, 0}, {5, 5}));
    // Leaves one step on each stack. The redo step matters: the gesture empties the redo stack,
    // and cancelling has to bring that step back.
    doc->undo();
    const auto undoBefore = doc->undoStack().size();
    const auto marksBefore = doc->annotations();

    doc->beginAnnotationGesture();
    // A second begin while a gesture is open records nothing, so the stack grows by one and not by
    // two.
    doc->beginAnnotationGesture();
    // Stands for the moves of one drag. Each position is computed from the unmoved mark, so the
    // last offset is 10 and not the sum of all ten.
    for (int i = 1; i <= 10; ++i) doc->setAnnotations({a.translated(i, 0)});
    EXPECT_EQ(doc->undoStack().size(), undoBefore + 1);
    EXPECT_TRUE(doc->redoStack().isEmpty());

    // While a gesture is open, undo cancels it rather than stepping back. The step recorded at its
    // start is removed, and no redo step is made from the cancelled drag.
    doc->undo();
    EXPECT_FALSE(doc->hasAnnotationGesture());
    EXPECT_EQ(doc->annotations(), marksBefore);
    EXPECT_EQ(doc->undoStack().size(), undoBefore);
    EXPECT_EQ(doc->redoStack().size(), 1) << "the redo history from before the drag is back";
    EXPECT_EQ(doc->info(), QStringLiteral("Edit cancelled."));

    doc->beginAnnotationGesture();
    for (int i = 1; i <= 10; ++i) doc->setAnnotations({a.translated(i, 0)});
    // The first finish ends the gesture and keeps the moved marks. The second finds no gesture
    // open and must not touch them, whatever its argument says.
    doc->finishAnnotationGesture(false);
    doc->finishAnnotationGesture(true);
    EXPECT_EQ(doc->annotations().first().start, QPointF(10, 0)) << "a finish without a gesture changes nothing";
    EXPECT_EQ(doc->undoStack().last().annotations, marksBefore);
    doc->undo();
    EXPECT_EQ(doc->annotations(), marksBefore);
}
