#include "RenderFixtures.h"

#include "editor/document/EditorProject.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeFilePanels.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::eventually;
using namespace vesk::testing;

namespace {

QCoro::Task<QString> noText(QImage)
{
    co_return QString();
}

// No advice of its own beside the reason's, which may be to reopen Vesk.
QString saveFailure(const QString& reason)
{
    return QStringLiteral("Could not save. ") + reason;
}

// A library holding one screenshot, and an editor document open on it.
class DocumentSaving : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::setFilePanels(panels);
        defaults = std::make_unique<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
        // The model is built from the defaults, so they are made first and, by their place among
        // the members, destroyed after it.
        model = std::make_unique<AppModel>(root.filePath(QStringLiteral("Library")), *defaults);
        // Replaced before the add below, so that the screenshot does not go through real
        // recognition.
        model->recognizeCapture = noText;
        item = test::awaitTask(model->add(solidImage(120, 80), QStringLiteral("Screenshot"), false, std::nullopt));
    }

    // The panels are set for the whole process, so they are taken out again before another test
    // runs.
    void TearDown() override { Platform::setFilePanels(nullptr); }

    QString inLibrary(const QString& name) const { return Files::join(model->library(), name); }
    QString projectPath() const { return inLibrary(item.idText() + QStringLiteral(".vesk")); }

    std::unique_ptr<EditorDocument> open() const
    {
        // Item and picture are read from the library at each call, so after a save a new document
        // starts from what was written. The item member keeps the state from SetUp.
        const QImage image(inLibrary(model->items().front().filename));
        return std::make_unique<EditorDocument>(image, model->items().front(), projectPath(), nullptr);
    }

    QStringList recoveryFiles() const
    {
        QStringList files;
        // Searches subfolders as well, and gives an empty list if Recovery does not exist.
        QDirIterator it(inLibrary(QStringLiteral("Recovery")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(it.next());
        return files;
    }

    QTemporaryDir root;
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    CaptureItem item;
};

} // namespace

TEST_F(DocumentSaving, ASavedCaptureShowsItsMarksAndOpensEditableAgain)
{
    auto doc = open();
    doc->add(mark(EditTool::rectangle, {10, 10}, {60, 40}, 4));
    doc->setBackground(QStringLiteral("Mint"));
    ASSERT_TRUE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), QStringLiteral("Saved to library. Your annotations remain editable."));

    const CaptureItem saved = model->items().front();
    EXPECT_EQ(saved.imageRevision, 1);
    const QImage framed(inLibrary(saved.filename));
    EXPECT_GT(framed.width(), 120) << "the library picture is framed";
    EXPECT_EQ(QSize(saved.width, saved.height), framed.size());

    const EditorProject project = EditorProject::decode(Files::readAll(projectPath()));
    EXPECT_EQ(project.version, 1);
    EXPECT_EQ(QImage::fromData(project.basePNG).size(), QSize(120, 80)) << "the base stays unframed and unmarked";
    // (10, 10) is a corner of the rectangle, which would be red if the mark had been drawn into
    // the base.
    EXPECT_EQ(QImage::fromData(project.basePNG).pixelColor(10, 10), QColor(Qt::white));

    const auto reopened = open();
    EXPECT_EQ(reopened->annotations(), doc->annotations());
    EXPECT_EQ(reopened->background(), QStringLiteral("Mint"));
    EXPECT_EQ(reopened->renderAnnotations(std::nullopt, 1, std::nullopt)->pixelColor(10, 30), QColor(Qt::red));

    // Bytes and revision together show that a save without changes succeeds but writes nothing;
    // changing the padding is then enough for revision 2.
    const QByteArray stored = Files::readAll(projectPath());
    ASSERT_TRUE(awaitTask(reopened->save(model.get())));
    EXPECT_EQ(model->items().front().imageRevision, 1) << "nothing changed since it was saved: nothing is written";
    EXPECT_EQ(Files::readAll(projectPath()), stored);
    reopened->setPadding(20);
    ASSERT_TRUE(awaitTask(reopened->save(model.get())));
    EXPECT_EQ(model->items().front().imageRevision, 2);
}

TEST_F(DocumentSaving, APictureAnotherProgramReplacedWhileOpenIsNeverOverwritten)
{
    const CaptureItem current = model->items().front();
    const QString picture = inLibrary(current.filename);
    auto doc = std::make_unique<EditorDocument>(EditorDocument::read(picture, projectPath()), current, nullptr);
    doc->add(mark(EditTool::rectangle, {10, 10}, {60, 40}, 4));
    ASSERT_TRUE(awaitTask(doc->save(model.get())));
    // The first save rewrote the picture, so the document must take that new file as the one it
    // knows, or this second save would be refused.
    doc->setPadding(20);
    ASSERT_TRUE(awaitTask(doc->save(model.get()))) << "the editor's own save is not taken for another program's";

    QImage theirs(50, 50, QImage::Format_RGB32);
    theirs.fill(Qt::blue);
    ASSERT_TRUE(theirs.save(picture, "png"));
    const QByteArray written = Files::readAll(picture);
    // A change is needed here, since a save with nothing changed returns true without writing and
    // would hide the refusal.
    doc->setPadding(30);
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), saveFailure(EditorDocument::imageChangedSentence()));
    EXPECT_EQ(Files::readAll(picture), written);
    EXPECT_EQ(model->items().front().imageRevision, 2);

    // A capture taken out of the library meanwhile is refused as such.
    const CaptureItem removed = model->items().front();
    model->remove(removed);
    // The comparison uses a copy of the item, so it still works after the item has left the list.
    ASSERT_TRUE(eventually([&] { return !model->items().contains(removed); }));
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), saveFailure(QStringLiteral("This capture is no longer in the library. Export your edit to keep a copy.")));
}

TEST_F(DocumentSaving, RefusesWhileCroppingOrBusyAndWhenTheCaptureIsGone)
{
    auto doc = open();
    doc->selectTool(EditTool::crop);
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), QStringLiteral("Apply or cancel the crop before saving or closing."));
    // Choosing another tool leaves the crop, so the next refusals come from the busy flags alone.
    doc->selectTool(EditTool::arrow);

    const auto busy = QStringLiteral("Let the current edit or export finish before saving or closing.");
    doc->setProcessingPixels(true);
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), busy);
    doc->setProcessingPixels(false);
    doc->setExporting(true);
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), busy);
    doc->setExporting(false);
    EXPECT_FALSE(Files::exists(projectPath())) << "nothing was written";

    // Without an edit there would be nothing to write, and the save could succeed without needing
    // the capture.
    doc->add(mark(EditTool::rectangle, {10, 10}, {60, 40}, 4));
    model->remove(model->items().front());
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), saveFailure(QStringLiteral("This capture is no longer in the library. Export your edit to keep a copy.")));
}

TEST_F(DocumentSaving, WritesTheContentAsItWasWhenTheSaveStartedWhileTheDocumentGoesOn)
{
    auto doc = open();
    doc->add(mark(EditTool::rectangle, {10, 10}, {60, 40}, 4));
    const QList<Annotation> marks = doc->annotations();
    // The task is kept, not awaited: save() runs up to its first suspension, so saving() is true
    // at once and the document can be changed while the pictures are encoded.
    QCoro::Task<bool> saving = doc->save(model.get());
    EXPECT_TRUE(doc->saving());
    EXPECT_EQ(model->items().front().imageRevision, std::nullopt) << "nothing is written before the pictures are encoded";
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), QStringLiteral("Let the current edit or export finish before saving or closing."));
    doc->add(mark(EditTool::ellipse, {70, 10}, {110, 60}, 4));

    ASSERT_TRUE(awaitTask(std::move(saving)));
    EXPECT_FALSE(doc->saving());
    EXPECT_EQ(doc->info(), QStringLiteral("Saved to library. Your annotations remain editable."));
    EXPECT_EQ(EditorProject::decode(Files::readAll(projectPath())).annotations, marks);
    EXPECT_FALSE(doc->isSaved()) << "the ellipse came after";

    // Undoing the ellipse brings the document back to the content that was written, so it counts
    // as saved again without another save.
    doc->undo();
    EXPECT_TRUE(doc->isSaved());
    doc->setBackground(QStringLiteral("Sunset"));
    ASSERT_TRUE(awaitTask(doc->save(model.get())));
    // Both are converted because images in different pixel formats do not compare equal.
    EXPECT_EQ(QImage(inLibrary(item.filename)).convertToFormat(QImage::Format_ARGB32),
              doc->render(std::nullopt, 1, std::nullopt)->convertToFormat(QImage::Format_ARGB32))
        << "what is written is what the editor shows";
}

TEST_F(DocumentSaving, AMarkThatCannotBeWrittenFailsTheSaveAndWritesNothing)
{
    auto doc = open();
    // NaN has no JSON form, so the project cannot be encoded. The failure has to come before
    // anything is written, which the missing project and revision show.
    doc->add(mark(EditTool::line, {0, 0}, {std::numeric_limits<double>::quiet_NaN(), 5}));
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_TRUE(doc->info().startsWith(QStringLiteral("Could not save. ")));
    EXPECT_FALSE(Files::exists(projectPath()));
    EXPECT_FALSE(model->items().front().imageRevision);
}

TEST_F(DocumentSaving, AProjectThatCouldNotBeReadIsKeptBeforeItIsReplaced)
{
    // Valid JSON, but of version 2 where this editor writes 1, so the document opens from the
    // picture and records a refusal.
    const QByteArray newer = QByteArrayLiteral(R"({"version":2,"fromANewerVesk":true})");
    Files::writeAtomically(projectPath(), newer);
    auto doc = open();
    ASSERT_TRUE(doc->refusedProject());
    EXPECT_EQ(doc->info(), doc->refusedProject()->reason + QStringLiteral(" Saving keeps that project in Recovery and starts a new one."));
    // The save reports success and leaves the unreadable project where it is; only the edit below
    // makes it move to Recovery.
    ASSERT_TRUE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(Files::readAll(projectPath()), newer) << "with nothing changed, nothing replaces it";
    EXPECT_TRUE(recoveryFiles().isEmpty());

    doc->add(mark(EditTool::rectangle, {10, 10}, {60, 40}, 4));
    ASSERT_TRUE(awaitTask(doc->save(model.get())));

    const QStringList kept = recoveryFiles();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Files::readAll(kept.front()), newer);
    EXPECT_EQ(doc->info(), QStringLiteral("Saved to library. Your annotations remain editable. The editable project that could not "
                                          "be read was kept at %1.").arg(kept.front()));
    EXPECT_EQ(model->status(), QStringLiteral("The editable project that could not be read was kept at %1.").arg(kept.front()));
    EXPECT_EQ(EditorProject::decode(Files::readAll(projectPath())).version, 1);

    doc->setPadding(10);
    ASSERT_TRUE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(recoveryFiles().size(), 1) << "the project this editor wrote is not set aside again";
}

TEST_F(DocumentSaving, ABackgroundThatDoesNotDecodeRefusesSaveAndExportWithItsSentence)
{
    // The project itself is well formed and its base decodes, so opening accepts it; the broken
    // background shows up only when the framed picture is rendered.
    EditorProject project;
    project.basePNG = ImageTools::png(solidImage(120, 80));
    project.background = QStringLiteral("Custom image");
    project.padding = 40;
    project.backgroundPNG = QByteArrayLiteral("not a picture");
    Files::writeAtomically(projectPath(), project.encode());
    const QByteArray stored = Files::readAll(inLibrary(item.filename));
    const QString renderFailure =
        QStringLiteral("Could not render this background. Choose another image or reduce the capture size.");

    auto doc = open();
    ASSERT_FALSE(doc->refusedProject());
    doc->add(mark(EditTool::rectangle, {10, 10}, {60, 40}, 4));
    EXPECT_FALSE(awaitTask(doc->save(model.get())));
    EXPECT_EQ(doc->info(), saveFailure(renderFailure));
    EXPECT_EQ(Files::readAll(inLibrary(item.filename)), stored);

    // Export gives the bare sentence without the save prefix, and stops before the panel asks for
    // a place.
    doc->exportImage();
    EXPECT_FALSE(doc->exporting());
    EXPECT_EQ(doc->info(), renderFailure);
    EXPECT_TRUE(panels->saveRequests.isEmpty());
}

TEST_F(DocumentSaving, ExportWritesTheFramedPictureUnderTheCapturesTitle)
{
    auto doc = open();
    doc->setBackground(QStringLiteral("Sunset"));
    const QString target = root.filePath(QStringLiteral("Screenshot.png"));
    // The fake panel answers with this path. exporting() turns true within the call, so the second
    // call finds an export running and opens no panel.
    panels->saveLocation = target;
    doc->exportImage();
    EXPECT_TRUE(doc->exporting());
    doc->exportImage();
    EXPECT_EQ(panels->saveRequests.size(), 1) << "a second export while one runs does nothing";
    ASSERT_TRUE(eventually([&] { return !doc->exporting(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("Exported Screenshot.png."));
    EXPECT_EQ(panels->saveRequests.front().nameFieldValue, QStringLiteral("Screenshot.png"));
    EXPECT_EQ(QImage(target).size(), doc->render(std::nullopt, 1, std::nullopt)->size());
    EXPECT_FALSE(Files::exists(projectPath())) << "export leaves the library alone";
}

TEST_F(DocumentSaving, ACancelledOrFailedExportEndsAndReportsAsItShould)
{
    auto doc = open();
    doc->setInfo(QStringLiteral("Before."));
    // No location stands for a panel that was cancelled; the export then ends without touching the
    // info text.
    panels->saveLocation = std::nullopt;
    doc->exportImage();
    ASSERT_TRUE(eventually([&] { return !doc->exporting(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("Before."));

    // The parent folders do not exist, so the write fails after the panel has answered, and the
    // message names the full path. Only its start is compared, since a reason follows.
    const QString unreachable = root.filePath(QStringLiteral("missing/folder/Screenshot.png"));
    panels->saveLocation = unreachable;
    doc->exportImage();
    ASSERT_TRUE(eventually([&] { return !doc->exporting(); }));
    EXPECT_TRUE(doc->info().startsWith(QStringLiteral("Could not write %1: ").arg(unreachable))) << doc->info().toStdString();
}
