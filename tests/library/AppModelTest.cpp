/*
 * Drives a real AppModel over a temporary library folder and checks what its operations leave
 * behind: the item list, library.json, the files beside it, the status line, the clipboard and the
 * hooks that ran. The fixture swaps the trash and the file panels for fakes, and reads the index
 * back from disk so that memory and disk are compared separately. Failures and delays are staged
 * through the store's checkpoint, which a test makes throw or wait, and through a gate that keeps
 * text recognition pending. Many model calls end on later turns of the event loop, so a test
 * awaits the task, calls settled() or polls with eventually before it looks at the result.
 */
#include "editor/document/EditorProject.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "recording/RecordingWorkFolder.h"
#include "recording/capture/RecordingPointerStore.h"
#include "support/ErrorSentence.h"
#include "support/PointerTrackFixture.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeFilePanels.h"
#include "support/FakeRecognizer.h"
#include "support/FakeTrash.h"
#include "support/HeldThreadPool.h"
#include "support/PngHeader.h"
#include "support/SmallDisk.h"
#include "support/TextPictures.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QMimeData>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesk;
using vesk::test::eventually;

namespace {

// Holds a recognition until the test releases it with a text.
class RecognitionGate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // An empty text stands for a recognition that ended without finding anything.
    void released(QString text);
};

// Suspends until the gate emits and hands the emitted text on as the recognition's result. A
// signal is not stored, so an emission made before this coroutine waits is lost; that is why tests
// let the recognition start, with settle() or a counter, before they emit.
QCoro::Task<QString> waitForRelease(RecognitionGate* gate)
{
    co_return co_await qCoro(gate, &RecognitionGate::released);
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without the fill its content would differ from run
    // to run.
    image.fill(colour);
    return image;
}

QImage clipboardImage()
{
    // Decodes the PNG bytes on the clipboard itself instead of asking Qt for a converted image, so
    // a test sees what another program would receive. Without content, or without a PNG among it,
    // the result is a null image.
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    return content ? QImage::fromData(content->data(QStringLiteral("image/png")), "PNG") : QImage();
}

void settle()
{
    // Handling one event may post the next, hence several rounds, each limited to 10 ms. Unlike
    // settled() this does not wait for work on other threads; it gives a coroutine time to reach
    // its next wait, or something unwanted time to show itself.
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Gives each test its own folder, settings file, fakes and model. The hooks installed by makeModel
// write into the lists at the end of the class, so a test can tell which window the model would
// have opened and for which capture.
class AppModelOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fakes are set for the whole process and go in before the model is made, so no
        // removal in a test reaches the user's real trash and no dialog opens.
        Platform::setTrash(trash);
        Platform::setFilePanels(panels);
        // The clipboard outlives a test; a picture left by an earlier one would spoil the checks
        // that nothing was copied.
        QGuiApplication::clipboard()->clear();
        defaults = std::make_unique<UserDefaults>(root.filePath(QStringLiteral("defaults.json")));
        model = makeModel();
    }

    void TearDown() override
    {
        // The model goes first, while the fakes it may still call are in place.
        model.reset();
        Platform::setTrash(nullptr);
        Platform::setFilePanels(nullptr);
        // SetUp installs no recognizer, but a test may, and it must not stay for the tests that
        // follow.
        Platform::setRecognizer(nullptr);
    }

    // Builds a model over the same library folder and settings every time, so calling it again
    // after model.reset() plays a restart of the program. Recognition is replaced by the gate:
    // without a released text, no capture gets any.
    std::unique_ptr<AppModel> makeModel()
    {
        auto made = std::make_unique<AppModel>(library(), *defaults);
        // The closure copies the gate's address and ignores the picture; the gate belongs to the
        // fixture and so stays the same across the models of one test.
        made->recognizeCapture = [gate = &gate](QImage) { return waitForRelease(gate); };
        made->onEdit = [this](const CaptureItem& item) { edited.append(item); };
        made->onQuickAccess = [this](const CaptureItem& item) { quickAccessed.append(item); };
        made->onShowLibrary = [this] { ++libraryShown; };
        return made;
    }

    // A subfolder of the root, so that the settings and the files a test hands over lie outside
    // the library.
    QString library() const { return root.filePath(QStringLiteral("Library")); }
    QString inLibrary(const QString& name) const { return Files::join(library(), name); }
    bool inLibraryExists(const QString& name) const { return QFileInfo::exists(inLibrary(name)); }

    QList<CaptureItem> storedIndex() const
    {
        // Reads the file anew on every call, so the result shows what was committed and not what
        // the model holds in memory.
        return CaptureItem::decodeIndex(Files::readAll(inLibrary(QStringLiteral("library.json"))));
    }

    // Replaces the capture's picture as the editor does, with the picture's PNG.
    std::optional<QString> updateImage(const CaptureItem& item, const QImage& picture, const std::optional<QByteArray>& project)
    {
        // awaitTask runs the event loop until the task ends and passes its exception on to the
        // test. Without a project, the project file already stored stays as it is.
        return test::awaitTask(model->updateImage(item, picture.size(), ImageTools::png(picture), project));
    }

    // Waits for the library changes the model was asked for, which end on later turns of the event loop.
    void settled()
    {
        while (model->saving()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Picture files "page 0.png", "page 1.png"… of 20 × 20 pixels.
    QList<QUrl> pages(int count) const
    {
        QList<QUrl> urls;
        for (int index = 0; index < count; ++index) {
            const QString path = root.filePath(QStringLiteral("page %1.png").arg(index));
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
            // be used in a function that returns one.
            EXPECT_TRUE(filled(20, 20, Qt::gray).save(path));
            urls.append(QUrl::fromLocalFile(path));
        }
        return urls;
    }

    // Adds a 40 × 30 capture without a backdrop and without asking for the editor, so no hook runs
    // and the status becomes "Saved 40 × 30 capture.". The returned item is a copy made at that
    // moment; later changes to the record do not reach it.
    CaptureItem addPlain(const QString& title = QStringLiteral("Screenshot"))
    {
        return test::awaitTask(model->add(filled(40, 30, Qt::red), title, false, std::nullopt));
    }

    // A recording as the recorder leaves it: in its own work folder in the user's cache, or in the temporary
    // folder where an earlier version made them.
    QString recorderTake(const QByteArray& bytes = "video bytes", const QString& parent = RecordingWorkFolder::home())
    {
        // The folder's name and its place are what make a take the recorder's own: addVideo
        // deletes such a source after saving and leaves other files alone. The fresh UUID keeps
        // two takes in one test apart.
        const QString folder = QDir(parent).filePath(QStringLiteral("Vesk-recording-") + newUuidText());
        Files::createPrivateDirectories(folder);
        const QString path = Files::join(folder, QStringLiteral("take.mp4"));
        Files::writeAtomically(path, bytes);
        return path;
    }

    // Writes a valid cursor file for the take, as the recorder leaves it.
    void recordCursor(const QString& take)
    {
        // The cursor data is bound to the take as it is now, so the take must be written first.
        // Rewriting the take afterwards makes the cursor file invalid for it.
        Files::writeAtomically(RecordingPointerStore::cursorPath(take), RecordingPointerStore::data(test::shortPointerTrack(), take));
    }

    // Holds every commit on the store's thread until the returned gate is opened (released once).
    std::shared_ptr<QSemaphore> holdCommits(std::shared_ptr<std::atomic<int>> held = std::make_shared<std::atomic<int>>(0))
    {
        // Starts without a permit, so the first step of a commit blocks. The checkpoint shares
        // ownership, which keeps the semaphore alive for as long as the store may call it.
        auto gate = std::make_shared<QSemaphore>(0);
        model->store().checkpoint = [gate, held](const LibraryStore::Step&) {
            // Counted before the wait, so a test can see that a commit has arrived while it is
            // still blocked.
            ++*held;
            // Each step takes the permit and puts it back. After one release the count goes 1, 0,
            // 1 at every step, so a single release opens the gate for all steps and commits that
            // follow.
            gate->acquire();
            gate->release();
        };
        return gate;
    }

    // Makes commits fail at the first step they report, until the checkpoint is replaced or set to
    // nullptr. Captures saved earlier are not touched.
    void refuseCommits()
    {
        model->store().checkpoint = [](const LibraryStore::Step&) { throw VeskError(QStringLiteral("The disk is full.")); };
    }

    // Members are destroyed in reverse order, so the folder goes last, after the model and the
    // settings that write into it.
    QTemporaryDir root;
    std::shared_ptr<test::FakeTrash> trash = std::make_shared<test::FakeTrash>();
    std::shared_ptr<test::FakeFilePanels> panels = std::make_shared<test::FakeFilePanels>();
    std::unique_ptr<UserDefaults> defaults;
    // Declared before the model, so it outlives the recognitions the model may have waiting on it.
    RecognitionGate gate;
    std::unique_ptr<AppModel> model;
    // Filled by the hooks in the order of their calls, one entry a call.
    QList<CaptureItem> edited;
    QList<CaptureItem> quickAccessed;
    int libraryShown = 0;
};

} // namespace

// A missing library is an ordinary first start, while an index that exists but does not parse must
// block saving; otherwise the next save would replace the damaged file and whatever could still be
// recovered from it.
TEST_F(AppModelOperations, StartsOnAnEmptyLibraryAndReportsAnUnreadableOne)
{
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_EQ(model->status(), QStringLiteral("Everything stays on your computer."));
    EXPECT_TRUE(model->savesToLibrary());
    // The index is read when a model is made, so the old model has to go before the file is
    // replaced.
    model.reset();

    Files::writeAtomically(inLibrary(QStringLiteral("library.json")), "not json");
    model = makeModel();
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("Could not load library: "))) << model->status().toStdString();
    EXPECT_FALSE(model->savesToLibrary());
    // The store refuses commits until the next start; add reports its sentence.
    EXPECT_THROW(addPlain(), std::exception);
    EXPECT_TRUE(model->items().isEmpty());
}

// "Saved on this computer" is claimed only while saves reach the library.
TEST_F(AppModelOperations, SavesToLibraryFollowsTheLastSave)
{
    addPlain();
    EXPECT_TRUE(model->savesToLibrary());
    // From here on the failure lies in the store's commit, not in the library's index, and a later
    // save that succeeds brings the claim back.
    refuseCommits();
    EXPECT_THROW(addPlain(), std::exception);
    EXPECT_FALSE(model->savesToLibrary());
    // Without a checkpoint commits run through again.
    model->store().checkpoint = nullptr;
    addPlain();
    EXPECT_TRUE(model->savesToLibrary());

    // A library folder Vesk may not write to: a folder without write permission and, for root, whom no
    // permission stops, on a read-only file system.
    model.reset();
    const QString readOnly = root.filePath(QStringLiteral("read-only"));
    const test::SmallDisk disk(readOnly, "1M");
    // Mode 0500 lets the owner list and enter the folder but not write to it.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
    // The small disk may not be available to an ordinary user; for such a user the mode above is
    // enough.
    if (disk.mounted()) {
        ASSERT_TRUE(disk.makeReadOnly());
    }
    // Makes sure the folder really refuses writing under the current user. Otherwise the next line
    // would test an ordinary folder.
    ASSERT_NE(::access(QFile::encodeName(readOnly).constData(), W_OK), 0);
    // No save is tried here: the model must find out at its start that the folder cannot be
    // written to.
    EXPECT_FALSE(AppModel(readOnly, *defaults).savesToLibrary());
}

// Follows one capture through every place it shows up, then compares the two ways of presenting it
// afterwards, the editor and quick access.
TEST_F(AppModelOperations, AddWithoutBackdropStoresTheImageAsGiven)
{
    // Automatic copy would put the picture on the clipboard, which is expected to stay empty
    // below.
    model->setAutoCopy(false);
    // "None" switches the frame off whatever the other values are: in spite of a padding of 64 the
    // picture stays 40 × 30.
    const auto item = test::awaitTask(model->add(filled(40, 30, Qt::red), QStringLiteral("Screenshot"), true,
                                 CapturePresentation{QStringLiteral("None"), 64, 12, true, std::nullopt}));
    EXPECT_EQ(item.filename, item.idText() + QStringLiteral(".png"));
    EXPECT_EQ(QSize(item.width, item.height), QSize(40, 30));
    EXPECT_FALSE(item.isVideo);
    EXPECT_EQ(model->items(), QList<CaptureItem>{item});
    // The list and the index are compared with the same item, so a field that is lost in encoding
    // shows up here.
    EXPECT_EQ(storedIndex(), QList<CaptureItem>{item});
    EXPECT_TRUE(inLibraryExists(item.filename));
    // A project is written only when there is a frame to edit; compare the test with the "Mint"
    // backdrop.
    EXPECT_FALSE(inLibraryExists(item.idText() + QStringLiteral(".vesk")));
    EXPECT_EQ(QImage(inLibrary(item.filename)).size(), QSize(40, 30));
    EXPECT_EQ(model->status(), QStringLiteral("Saved 40 × 30 capture."));
    EXPECT_EQ(edited, QList<CaptureItem>{item});
    EXPECT_TRUE(quickAccessed.isEmpty());
    EXPECT_TRUE(clipboardImage().isNull());

    // A newer capture goes first; without edit no hook runs, and quick access replaces the editor.
    const auto second = addPlain(QStringLiteral("Second"));
    EXPECT_EQ(model->items().first(), second);
    // The count is still 1 from the first capture, because addPlain does not ask for the editor.
    EXPECT_EQ(edited.size(), 1);
    model->setOpenEditor(false);
    // The editor is asked for here too, but with the setting off the request goes to quick access
    // instead.
    const auto third = test::awaitTask(model->add(filled(10, 10, Qt::blue), QStringLiteral("Third"), true, std::nullopt));
    EXPECT_EQ(quickAccessed, QList<CaptureItem>{third});
    EXPECT_EQ(edited.size(), 1);
}

TEST_F(AppModelOperations, AddWithBackdropStoresTheFramedImageAndAnEditableProject)
{
    const QImage original = filled(40, 30, Qt::red);
    const auto item = test::awaitTask(model->add(original, QStringLiteral("Window"), false,
                                 CapturePresentation{QStringLiteral("Mint"), 10, 4, false, std::nullopt}));
    // The padding goes on both sides: 40 + 2 × 10 = 60 wide and 30 + 2 × 10 = 50 high. The record
    // holds the framed size, not the size of the original.
    EXPECT_EQ(QSize(item.width, item.height), QSize(60, 50));
    EXPECT_EQ(model->status(), QStringLiteral("Saved 60 × 50 capture."));
    // The project keeps the settings and the unframed picture apart, so that the frame can be
    // changed later without cutting it out of the stored PNG.
    const auto project = EditorProject::decode(Files::readAll(inLibrary(item.idText() + QStringLiteral(".vesk"))));
    EXPECT_EQ(project.version, 1);
    EXPECT_TRUE(project.annotations.isEmpty());
    EXPECT_EQ(project.background, QStringLiteral("Mint"));
    EXPECT_EQ(project.padding, 10);
    EXPECT_EQ(project.shadow, false);
    EXPECT_EQ(project.backgroundPNG, std::nullopt);
    // The base picture is the original 40 × 30, not the framed 60 × 50. Storing the framed one
    // would add a second frame when the project is opened.
    EXPECT_EQ(QImage::fromData(project.basePNG).size(), QSize(40, 30));
    // Automatic copy puts the framed image on the clipboard.
    EXPECT_EQ(clipboardImage().size(), QSize(60, 50));
}

TEST_F(AppModelOperations, AddRefusesABackdropThatCannotBeRenderedAndStoresNothing)
{
    addPlain();
    // One capture is stored beforehand, so the comparison below also proves that the refusal left
    // existing records alone.
    const auto before = model->items();
    // A custom background that did not decode leaves the presentation without its picture.
    const CapturePresentation undecoded{QStringLiteral("Custom image"), 10, 4, false, std::nullopt};
    // A try block instead of EXPECT_THROW, because the sentence shown to the user is checked as
    // well as the type.
    try {
        test::awaitTask(model->add(filled(40, 30, Qt::red), QStringLiteral("Window"), false, undecoded));
        FAIL() << "the add went through";
    } catch (const VeskError& error) {
        EXPECT_EQ(error.sentence(),
                  QStringLiteral("Could not render this capture background. Choose a smaller padding or another image."));
    }
    EXPECT_EQ(model->items(), before);
    // Checked on disk too: a record committed before the rendering failed would reappear at the
    // next start.
    EXPECT_EQ(storedIndex(), before);
}

// A capture whose save is refused before it began is kept in a folder of "Recovery" that the sentence names;
// one that failed after staging is already kept there by the store and not copied twice.
TEST_F(AppModelOperations, ACaptureThatCannotBeSavedIsKeptInRecovery)
{
    const QString index = QStringLiteral("library.json");
    const QString recovery = inLibrary(QStringLiteral("Recovery"));
    // Each case breaks the library in its own way in arrange. The sentence is how the error must
    // begin, and keptByThisAdd says whether the message must also report that the capture was put
    // into Recovery by the add itself.
    const struct {
        const char* what;
        std::function<void()> arrange;
        QString sentence;
        bool keptByThisAdd;
    } cases[] = {
        {"the index rewritten by another process",
         [&] { Files::writeAtomically(inLibrary(index), Files::readAll(inLibrary(index)) + "\n"); },
         QStringLiteral("The library changed outside Vesk. Reopen Vesk before saving so existing captures are not overwritten."), true},
        {"a journal that blocks the library",
         [&] {
             // The journal is looked at when a library is opened, so the model is taken down, the
             // unreadable journal planted and a new model started on it.
             model.reset();
             Files::createPrivateDirectories(inLibrary(QStringLiteral(".pending-save")));
             Files::writeAtomically(inLibrary(QStringLiteral(".pending-save/journal.json")), "not json");
             model = makeModel();
         },
         QStringLiteral("The library could not be loaded. Its files have been left untouched. Repair the library and reopen "
                        "Vesk before saving."), true},
        {"a save that failed after staging",
         [&] {
             model->store().checkpoint = [](const LibraryStore::Step& step) {
                 // Only the publish step throws. The steps before it have run, so the store
                 // already holds staged files of this capture and keeps those itself.
                 if (step.kind == LibraryStore::Step::Kind::publish) throw VeskError(QStringLiteral("The disk is full."));
             };
         },
         QStringLiteral("Could not save this capture. Existing library files were preserved. Recovery files: "), false},
        {"no Recovery folder to keep it in",
         [&] {
             // A plain file under the name of the folder makes it impossible to create the
             // Recovery folder, while the line after it makes the save fail as in the first case.
             Files::writeAtomically(recovery, "in the way");
             Files::writeAtomically(inLibrary(index), Files::readAll(inLibrary(index)) + "\n");
         },
         QStringLiteral("The library changed outside Vesk. Reopen Vesk before saving so existing captures are not overwritten. "
                        "The new capture could not be kept in Recovery files either, so it was kept at %1/Vesk capture ")
             .arg(QDir::tempPath()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty root. Removing it deletes the folder itself, so it is
        // made again under the same path before a model uses it.
        root.remove();
        ASSERT_TRUE(QDir().mkpath(root.path()));
        model = makeModel();
        addPlain();
        // Runs after one good save and before the snapshots below, so the snapshots already
        // contain the damage and the add must change nothing further.
        c.arrange();
        const auto before = model->items();
        const QByteArray indexBytes = Files::readAll(inLibrary(index));
        QString sentence;
        try {
            test::awaitTask(model->add(filled(40, 30, Qt::red), QStringLiteral("Window"), false,
                       CapturePresentation{QStringLiteral("Mint"), 10, 4, false, std::nullopt}));
            ADD_FAILURE() << "the add went through";
        } catch (const VeskError& error) {
            sentence = error.sentence();
        }
        // Only the beginning is compared, because folder names that differ from run to run may
        // follow.
        EXPECT_TRUE(sentence.startsWith(c.sentence)) << sentence.toStdString();
        EXPECT_EQ(model->items(), before);
        EXPECT_EQ(Files::readAll(inLibrary(index)), indexBytes);

        // Exactly one copy of the new picture is kept, unless there is nowhere to keep it.
        QStringList pictures;
        // Searches the whole tree, since the store and the model keep captures in subfolders whose
        // names the test does not know.
        QDirIterator walk(recovery, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        while (walk.hasNext()) pictures.append(walk.next());
        // Two pictures would mean that both the store and the model kept the capture; none would
        // mean it was lost. The case that blocks the Recovery folder is told apart by its own
        // sentence.
        ASSERT_EQ(pictures.size(), c.sentence.contains(QStringLiteral("could not be kept")) ? 0 : 1);
        if (pictures.isEmpty()) {
            // Kept in the temporary folder instead, whole, and named.
            const QString folder = sentence.mid(sentence.indexOf(QStringLiteral(" kept at ")) + 9).chopped(25);
            // The cut above removes the 9 characters of " kept at " in front of the folder and the
            // 25 of this ending behind it. If the wording changes, both numbers have to change
            // with it.
            EXPECT_TRUE(sentence.endsWith(QStringLiteral("; move it somewhere safe."))) << sentence.toStdString();
            // The picture and its project, since the capture has a backdrop.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << folder.toStdString();
            // This folder lies in the system's temporary folder, outside the root, so the fixture
            // does not clean it up.
            QDir(folder).removeRecursively();
            continue;
        }
        // The framed size, 40 + 20 by 30 + 20: what is kept is the picture the library would have
        // stored.
        EXPECT_EQ(QImage(pictures.first()).size(), QSize(60, 50));
        // The library's Recovery files button appears (".pending-save" while a journal waits there).
        EXPECT_TRUE(model->recoveryFolder().has_value());

        const QString kept = QStringLiteral(" The new capture was kept in Recovery files at ");
        const qsizetype at = sentence.indexOf(kept);
        // indexOf returns -1 when the phrase is absent, which is right for the case in which the
        // store kept the files.
        EXPECT_EQ(at >= 0, c.keptByThisAdd);
        if (at < 0) continue;
        // Everything before the phrase must be exactly the original error, so the addition neither
        // replaces nor shortens it.
        EXPECT_EQ(sentence.left(at), c.sentence);
        // The sentence names the folder holding the picture and its editable project.
        const QString folder = QFileInfo(pictures.first()).absolutePath();
        EXPECT_EQ(sentence.mid(at + kept.size()), folder + QLatin1Char('.'));
        const QString stem = QFileInfo(pictures.first()).completeBaseName();
        // An exact listing, sorted by name: both files carry the same stem, and nothing else, such
        // as a temporary file, is left beside them.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{stem + QStringLiteral(".png"), stem + QStringLiteral(".vesk")}));
    }
}

// The library's disk full, or nearly: no empty folder is left or named, and the capture is kept where there
// is room.
TEST_F(AppModelOperations, ACaptureOnAFullDiskLeavesNoEmptyFoldersAndIsKeptElsewhere)
{
    // The small disk is mounted on the library's own folder, so the model that uses the folder has
    // to be gone first.
    model.reset();
    const test::SmallDisk disk(library(), "256k");
    // Mounting needs rights the test run may not have; without a disk of limited size there is
    // nothing to check.
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    model = makeModel();
    // Noise, so its PNG is larger than the room left.
    QImage noise(300, 200, QImage::Format_RGB32);
    // Mixing the coordinates by multiplication and XOR gives neighbouring pixels unrelated values,
    // the same ones on each run. The picture's 60,000 pixels with three colour bytes each are
    // 180,000 bytes before compression, against the 65,536 spare bytes of the second case.
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (x * 2654435761u) ^ (y * 40503u) ^ (x * y * 9973u));
    }
    // With no room at all the index already fails to be written. With 64 KiB left the index fits
    // and the picture does not, so the failure comes later and reads differently.
    const struct {
        const char* what;
        qint64 spare;
        QString start;
    } cases[] = {
        {"no room at all", 0, QStringLiteral("Could not write %1: the disk is full.").arg(inLibrary(QStringLiteral("library.json")))},
        {"room for the index, not the picture", 64 * 1024,
         QStringLiteral("Could not save this capture. Existing library files were preserved. Could not ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's filler has to go, or the disk could not be filled again to a
        // different level.
        QFile::remove(inLibrary(QStringLiteral("filler")));
        disk.fill(c.spare);
        QString sentence;
        try {
            test::awaitTask(model->add(noise, QStringLiteral("Noise"), false, std::nullopt));
            ADD_FAILURE() << "the add went through";
        } catch (const VeskError& error) {
            sentence = error.sentence();
        }
        EXPECT_TRUE(sentence.startsWith(c.start)) << sentence.toStdString();
        // The same ending is expected in both cases, because Recovery lies on the full disk as
        // well and the temporary folder is what remains.
        EXPECT_TRUE(sentence.contains(QStringLiteral(": the disk is full. The new capture could not be kept in Recovery files "
                                                     "either, so it was kept at %1/Vesk capture ").arg(QDir::tempPath())))
            << sentence.toStdString();
        // The phrase with a colon introduces a Recovery folder; on a full disk there is none to
        // point to.
        EXPECT_FALSE(sentence.contains(QStringLiteral("Recovery files:"))) << sentence.toStdString();
        // Cut out as in the test above: 9 characters in front of the folder's name, 25 behind it.
        const QString folder = sentence.mid(sentence.indexOf(QStringLiteral(" kept at ")) + 9).chopped(25);
        const QStringList kept = QDir(folder).entryList(QDir::Files);
        // One file and not two: without a backdrop there is no project.
        ASSERT_EQ(kept.size(), 1) << folder.toStdString();
        // Compares every pixel, so a picture that was cut off when the disk ran full would not
        // pass.
        EXPECT_EQ(QImage(QDir(folder).filePath(kept.first())), noise);
        QDir(folder).removeRecursively();
        // Hidden entries are listed too, which brings out a staging folder whose name begins with
        // a dot. Only the test's own filler may remain.
        EXPECT_EQ(QDir(library()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("filler")});
        EXPECT_EQ(model->recoveryFolder(), std::nullopt);
        EXPECT_TRUE(model->items().isEmpty());
    }
}

// The text arrives long after the capture was saved, so it has to be merged into the record as it
// is by then and not into the copy taken when recognition began.
TEST_F(AppModelOperations, RecognitionStoresTheTextOnTheCurrentRecord)
{
    const auto item = addPlain();
    // Lets the recognition reach the gate; a text released before that would be lost.
    settle();
    Q_EMIT gate.released(QStringLiteral("Invoice 42"));
    ASSERT_TRUE(eventually([&] { return model->items().first().recognizedText == QStringLiteral("Invoice 42"); }));
    EXPECT_EQ(storedIndex().first().recognizedText, QStringLiteral("Invoice 42"));
    // The text is stored silently: the sentence about the saved capture stays.
    EXPECT_EQ(model->status(), QStringLiteral("Saved 40 × 30 capture."));

    // An edit saved meanwhile survives; the text still arrives.
    const auto edited = addPlain(QStringLiteral("Edited"));
    settle();
    // Recognition began on the 40 × 30 picture. This edit changes the record to 20 × 10 with
    // revision 1 while the text is still outstanding.
    updateImage(edited, filled(20, 10, Qt::green), std::nullopt);
    Q_EMIT gate.released(QStringLiteral("menu"));
    ASSERT_TRUE(eventually([&] { return model->items().first().recognizedText == QStringLiteral("menu"); }));
    // Writing back the record from before the edit would reset the revision and the width to 40.
    EXPECT_EQ(model->items().first().imageRevision, 1);
    EXPECT_EQ(model->items().first().width, 20);
}

// Vesk ended (killed, or quit) while a capture's text was being read: the next start reads it, and a capture
// whose recognition found nothing is not read again at every start.
TEST_F(AppModelOperations, RecognitionCutShortIsDoneAtTheNextStartAndOnlyThen)
{
    const auto found = addPlain(QStringLiteral("Found nothing"));
    settle();
    // An empty text still ends the recognition. The note of waiting captures must lose this entry,
    // or it would be read again at each start.
    Q_EMIT gate.released(QString());
    // The note's file is removed, not left empty, once no capture waits.
    ASSERT_TRUE(eventually([&] { return !inLibraryExists(QStringLiteral(".recognition-pending")); }));
    const auto cut = addPlain(QStringLiteral("Cut short"));
    settle();
    // The model goes while the second recognition waits at the gate, which plays the end of the
    // program in the middle of the work.
    model.reset();

    int recognised = 0;
    // Restarts the model with a recognition that counts its calls. The hook is set after the
    // constructor has run, so this works because the leftover captures are taken up later, from
    // the event loop.
    const auto start = [&] {
        model = makeModel();
        model->recognizeCapture = [&recognised, gate = &gate](QImage image) {
            ++recognised;
            // The size shows that the picture was loaded whole from its file in the library; the
            // one held in memory went with the old model.
            EXPECT_EQ(image.size(), QSize(40, 30));
            return waitForRelease(gate);
        };
        settle();
    };
    start();
    ASSERT_TRUE(eventually([&] { return recognised == 1; })) << "the picture is read off the main thread first";
    Q_EMIT gate.released(QStringLiteral("Invoice 42"));
    ASSERT_TRUE(eventually([&] { return model->items().first().recognizedText == QStringLiteral("Invoice 42"); }));
    // New captures go to the front, so the first item is the one cut short and the last is the one
    // without text. Only the first was read, although neither had a text.
    EXPECT_EQ(model->items().first().id, cut.id);
    EXPECT_EQ(storedIndex().first().recognizedText, QStringLiteral("Invoice 42"));
    EXPECT_EQ(storedIndex().last().id, found.id);
    EXPECT_EQ(storedIndex().last().recognizedText, QString());

    model.reset();
    start();
    // The count is still 1 from the start before: once the text was stored, nothing is left to
    // take up.
    EXPECT_EQ(recognised, 1) << "every capture was recognised to its end";
}

// Checks how the built-in recognition runs instead of what it reads, by letting a fake recognizer
// note the references to the picture and the scheduling policy at the moment of its call.
TEST_F(AppModelOperations, RecognitionHoldsTheOnlyReferenceToTheCaptureAndRunsWhenTheMachineIsIdle)
{
    auto recognizer = std::make_shared<test::FakeRecognizer>();
    Platform::setRecognizer(recognizer);
    // makeModel put the gate in place of the built-in recognition, so it is fetched from a fresh
    // model. That model ends with this statement, so the function taken from it must work without
    // it.
    model->recognizeCapture = AppModel(library(), *defaults).recognizeCapture;
    addPlain();
    // The recognizer runs on another thread, so its call is awaited; the values checked below are
    // there once the call has been counted.
    ASSERT_TRUE(eventually([&] { return recognizer->calls.load() == 1; }));
    // A large capture must not stay in memory twice while its text is read.
    EXPECT_TRUE(recognizer->onlyReference.load());
    // Nobody waits for this text: it must not take time from the user's programs or a recording.
    EXPECT_EQ(recognizer->lastPolicy.load(), SCHED_IDLE);
}

// A terminal whose lines 2-17 stand in a highlighted band: its search text holds every line, those below the
// band too.
TEST_F(AppModelOperations, SearchFindsALineFromBelowAHighlightedBand)
{
    // Uses the real recognizer on a real picture, moved in so that no second copy is held. The
    // fixture's gate plays no part here.
    model->recognizeCapture = [](QImage image) { return ImageTools::recognize(std::move(image)); };
    const auto pictures = test::textPictures();
    const auto band = std::find_if(pictures.begin(), pictures.end(), [](const test::TextPicture& picture) {
        // The name is a C string; wrapping it in QByteArray compares the characters, where
        // comparing two pointers would compare addresses.
        return QByteArray(picture.name) == "terminal with a band in reverse video";
    });
    ASSERT_NE(band, pictures.end());
    test::awaitTask(model->add(band->image, QStringLiteral("Terminal"), false, std::nullopt));
    ASSERT_TRUE(eventually([&] { return !model->items().first().recognizedText.isEmpty(); }));
    for (const QString& line : {QStringLiteral("Line 9 text"), QStringLiteral("Line 25 text")}) {
        model->setSearch(line);
        // With a single capture in the library the size is 1 when the line was found and 0 when
        // not.
        EXPECT_EQ(model->filtered().size(), 1) << line.toStdString() << " not in: " << model->items().first().recognizedText.toStdString();
    }
}

// A text that arrives for a capture no longer in the list must neither bring the record back nor
// touch the status line.
TEST_F(AppModelOperations, RecognitionOfARemovedCaptureWritesNothing)
{
    const auto item = addPlain();
    settle();
    model->remove(item);
    settled();
    // The bytes are taken after the removal was committed, so any later write that changes the
    // index shows as a difference.
    const QByteArray index = Files::readAll(inLibrary(QStringLiteral("library.json")));
    // A sentence no operation would produce, so anything that overwrites it is noticed.
    model->setStatus(QStringLiteral("Something else."));
    Q_EMIT gate.released(QStringLiteral("late text"));
    settle();
    EXPECT_EQ(Files::readAll(inLibrary(QStringLiteral("library.json"))), index);
    EXPECT_EQ(model->status(), QStringLiteral("Something else."));
}

// The failure matters little once something else has been shown to the user, so it may replace the
// capture's own "Saved" sentence but no newer one.
TEST_F(AppModelOperations, AFailedTextCommitIsReportedOnlyOverItsOwnSentence)
{
    addPlain();
    settle();
    // Set after the capture was saved, so that only the commit of the text is refused.
    refuseCommits();
    Q_EMIT gate.released(QStringLiteral("text"));
    ASSERT_TRUE(eventually([&] { return model->status() != QStringLiteral("Saved 40 × 30 capture."); }));
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("Capture saved, but search text could not be saved: ")));
    // The list must not show a text that did not reach the disk, or it would vanish at the next
    // start.
    EXPECT_EQ(model->items().first().recognizedText, QString());

    model->store().checkpoint = nullptr;
    addPlain();
    settle();
    refuseCommits();
    // Something else has happened since the save, so the failure that follows has to stay silent.
    model->setStatus(QStringLiteral("Copied to clipboard."));
    Q_EMIT gate.released(QStringLiteral("text"));
    settle();
    EXPECT_EQ(model->status(), QStringLiteral("Copied to clipboard."));
}

TEST_F(AppModelOperations, UpdateImageRaisesTheRevisionAndKeepsTheProjectUnlessGiven)
{
    const auto item = test::awaitTask(model->add(filled(40, 30, Qt::red), QStringLiteral("Window"), false,
                                 CapturePresentation{QStringLiteral("Mint"), 10, 4, true, std::nullopt}));
    const QString project = item.idText() + QStringLiteral(".vesk");
    // The bytes are kept to prove that an update without a project leaves the file exactly as it
    // was.
    const QByteArray firstProject = Files::readAll(inLibrary(project));

    // Both the picture on disk and the size in the record must change, or the library would show
    // the new picture with the old dimensions.
    EXPECT_EQ(updateImage(item, filled(25, 15, Qt::blue), std::nullopt), std::nullopt);
    EXPECT_EQ(model->items().first().imageRevision, 1);
    EXPECT_EQ(QSize(model->items().first().width, model->items().first().height), QSize(25, 15));
    EXPECT_EQ(QImage(inLibrary(item.filename)).size(), QSize(25, 15));
    EXPECT_EQ(Files::readAll(inLibrary(project)), firstProject);

    // The item passed in is still the copy from the first save, without a revision. The revision
    // nevertheless goes from 1 to 2, because it is counted from the stored record. The project's
    // bytes are written as given.
    updateImage(item, filled(5, 5, Qt::blue), QByteArray("{\"new\":true}"));
    EXPECT_EQ(model->items().first().imageRevision, 2);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Window"));
    EXPECT_EQ(Files::readAll(inLibrary(project)), QByteArray("{\"new\":true}"));

    model->remove(item);
    settled();
    try {
        // The record is looked up by the item given, and after the removal there is none. The
        // error tells the user how to keep the edit instead of dropping it silently.
        updateImage(item, filled(5, 5, Qt::blue), std::nullopt);
        FAIL() << "updated a removed capture";
    } catch (const VeskError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("This capture is no longer in the library. Export your edit to keep a copy."));
    }
}

TEST_F(AppModelOperations, AnImageWrittenInTheBackgroundAndAChangeMadeMeanwhileBothStay)
{
    const auto item = addPlain();
    settle();
    // The task starts at once and runs to its first wait. Holding it in a variable, without
    // awaiting it, lets the test look at the list while the write is under way.
    QCoro::Task<std::optional<QString>> writing =
        model->updateImage(item, QSize(20, 10), ImageTools::png(filled(20, 10, Qt::green)), QByteArray("{}"));
    EXPECT_EQ(model->items().first().imageRevision, std::nullopt) << "the list changes once the files are in place";
    // A capture added meanwhile waits for the write and keeps it.
    addPlain(QStringLiteral("Meanwhile"));
    // The newer capture is first, so the edited one moved to index 1. Its revision and width show
    // that the second save did not start from the list as it was before the edit.
    ASSERT_EQ(model->items().size(), 2);
    EXPECT_EQ(model->items().at(1).imageRevision, 1);
    EXPECT_EQ(model->items().at(1).width, 20);
    // The task may have ended during the wait for the other capture; awaiting a finished task just
    // gives its result.
    EXPECT_EQ(test::awaitTask(std::move(writing)), std::nullopt);
    // Had either change overwritten the other, memory and disk would differ here.
    EXPECT_EQ(storedIndex(), model->items());
    EXPECT_EQ(QImage(inLibrary(item.filename)).size(), QSize(20, 10));
    EXPECT_EQ(Files::readAll(inLibrary(item.idText() + QStringLiteral(".vesk"))), QByteArray("{}"));

    // A write that fails leaves the list and the files as they were.
    refuseCommits();
    QCoro::Task<std::optional<QString>> refused =
        model->updateImage(item, QSize(5, 5), ImageTools::png(filled(5, 5, Qt::blue)), std::nullopt);
    // The task is moved into awaitTask because a QCoro task cannot be copied.
    EXPECT_THROW(test::awaitTask(std::move(refused)), VeskError);
    // The revision stays at 1 and the picture at 20 × 10, so a failed write leaves no mix of new
    // files and old record.
    EXPECT_EQ(model->items().at(1).imageRevision, 1);
    EXPECT_EQ(QImage(inLibrary(item.filename)).size(), QSize(20, 10));
}

// A large save holds the store's thread: the windows keep answering, a handed file is read meanwhile, and the
// changes asked for meanwhile (a capture, a favourite, a removal, the handed file) wait their turn, each
// building on the one before.
TEST_F(AppModelOperations, ChangesWaitBehindARunningCommitWhileTheMainThreadAnswers)
{
    const auto kept = addPlain(QStringLiteral("Kept"));
    const auto removed = addPlain(QStringLiteral("Removed"));
    const QString handed = root.filePath(QStringLiteral("handed.png"));
    ASSERT_TRUE(filled(12, 8, Qt::red).save(handed));
    const auto held = std::make_shared<std::atomic<int>>(0);
    const auto gate = holdCommits(held);

    // Everything asked for from here to the removal piles up behind the held commit. The calls
    // return at once, which is what keeps the windows usable.
    QCoro::Task<CaptureItem> capturing = model->add(filled(40, 30, Qt::blue), QStringLiteral("Capture"), false, std::nullopt);
    model->addImageFiles({QUrl::fromLocalFile(handed)});
    model->toggleFavorite(kept);
    model->remove(removed);
    // Waits until a commit stands at the gate. Without this the checks below might pass before the
    // store had begun.
    ASSERT_TRUE(eventually([&] { return held->load() > 0; })) << "the capture reached the store";
    bool answered = false;
    // The timer can fire only if the main thread runs its event loop. The outcome is taken before
    // the gate opens, so it proves that the loop ran during the held commit.
    QTimer::singleShot(50, model.get(), [&] { answered = true; });
    const bool answeredWhileHeld = eventually([&] { return answered; });
    EXPECT_TRUE(model->saving());
    EXPECT_EQ(model->items().size(), 2) << "the list changes once the files are in place";
    // One release is enough for all the waiting changes, since each step hands the permit on.
    gate->release();
    EXPECT_TRUE(answeredWhileHeld);
    settled();

    // Two captures at the start, one captured, one handed over and one removed: 2 + 1 + 1 - 1 = 3.
    ASSERT_EQ(model->items().size(), 3);
    // The handed file is in front, so it went in after the capture, although its reading was not
    // held up by the commit.
    EXPECT_EQ(model->items().at(0).title, QStringLiteral("handed"));
    EXPECT_EQ(model->items().at(1).id, test::awaitTask(std::move(capturing)).id);
    EXPECT_EQ(model->items().at(2).id, kept.id);
    EXPECT_TRUE(model->items().at(2).favorite);
    EXPECT_EQ(storedIndex(), model->items());
    EXPECT_FALSE(inLibraryExists(removed.filename));
    // The handed file's save was the last to set the status line, with its 12 × 8 pixels.
    EXPECT_EQ(model->status(), QStringLiteral("Saved 12 × 8 capture."));
}

// A capture killed right after its save is still recognised at the next start: the note that its text is
// to be read is in place when its record reaches the index.
TEST_F(AppModelOperations, TheRecognitionNoteIsWrittenBeforeTheCapturesRecordIsCommitted)
{
    QByteArray noteAtIndex;
    model->store().checkpoint = [&](const LibraryStore::Step& step) {
        // Reads the note from inside the commit, when the store reports its index step, so it
        // shows what a kill at that very moment would leave on disk.
        if (step.kind == LibraryStore::Step::Kind::index) noteAtIndex = Files::readAll(inLibrary(QStringLiteral(".recognition-pending")));
    };
    const auto item = addPlain();
    // The record's id has to be in the note already. Written the other way round, a kill between
    // the two would leave a capture that is never read.
    EXPECT_TRUE(noteAtIndex.contains(item.idText().toLatin1())) << noteAtIndex.toStdString();
}

// A quit (a logout's SIGTERM among them) while handed files are being added ends the run after the file in
// hand; the next start says how many were left out and from which on.
TEST_F(AppModelOperations, OpenedFilesLeftOutByAQuitAreNamedAtTheNextStart)
{
    model->addImageFiles(pages(5));
    // Waits for the first file, so that the stop falls into a run under way and not before its
    // beginning.
    ASSERT_TRUE(eventually([&] { return model->items().size() == 1; }));
    model->stopAddingImageFiles();
    // The file in hand is still finished; stopping takes back nothing that was begun.
    settled();
    EXPECT_FALSE(model->addingImageFiles());
    const qsizetype added = model->items().size();
    // If all five had gone in, there would be nothing to report and the rest of the test would say
    // nothing.
    ASSERT_LT(added, 5);
    // Leaves word for the next start, so it is called once the run has ended and the number of
    // files left out is final.
    model->noteUnaddedImageFiles();
    model.reset();

    model = makeModel();
    EXPECT_EQ(model->items().size(), added);
    // The pages are numbered from 0, so the count of added files is also the number of the first
    // one left out. With 2 added the sentence speaks of 3 files, from "page 2.png" on.
    EXPECT_TRUE(model->status().contains(QStringLiteral("Vesk quit before it added %1 of the opened files to the library, from "
                                                        "\"page %2.png\" on; open them again to add them.")
                                             .arg(5 - added)
                                             .arg(added)))
        << model->status().toStdString();
}

// A picture written over a recording would destroy the video, so the call is refused before the
// file or the record changes.
TEST_F(AppModelOperations, UpdateImageNeverWritesOverARecording)
{
    test::awaitTask(model->addVideo(recorderTake("mp4 data"), 640, 480, QStringLiteral("Recording")));
    const auto recording = model->items().first();
    // The picture is a valid one; what makes the call fail is that the record belongs to a video.
    EXPECT_THROW(updateImage(recording, filled(5, 5, Qt::blue), std::nullopt), VeskError);
    EXPECT_EQ(Files::readAll(inLibrary(recording.filename)), QByteArray("mp4 data"));
    EXPECT_EQ(model->items().first(), recording);
}

TEST_F(AppModelOperations, RemoveMovesTheCaptureAndItsCompanionsToTheTrash)
{
    const auto item = test::awaitTask(model->add(filled(40, 30, Qt::red), QStringLiteral("Window"), false,
                                 CapturePresentation{QStringLiteral("Mint"), 10, 4, true, std::nullopt}));
    // A busy model still carries out a removal; the flag holds back exports, not this.
    model->setIsBusy(true);
    model->remove(item);
    settled();
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_TRUE(storedIndex().isEmpty());
    EXPECT_FALSE(inLibraryExists(item.filename));
    EXPECT_FALSE(inLibraryExists(item.idText() + QStringLiteral(".vesk")));
    EXPECT_EQ(model->status(), QStringLiteral("Moved capture and its editable files to Trash."));
    // Picture and project go to the trash as one entry, so the user can restore them together.
    ASSERT_EQ(trash->trashed.size(), 1);
    EXPECT_TRUE(QFileInfo(trash->trashed.first()).fileName().startsWith(QStringLiteral("Vesk deleted capture ")));

    // Removing it again changes nothing, the status line included.
    model->setStatus(QStringLiteral("Unchanged."));
    // The item is a stale copy whose record is gone. The second call must not put another entry in
    // the trash or report a removal that did not happen.
    model->remove(item);
    settled();
    EXPECT_EQ(model->status(), QStringLiteral("Unchanged."));
}

// The companions are found by the recording's id, so files added beside it by the editor go along,
// and files that merely look alike but begin with another id stay.
TEST_F(AppModelOperations, RemovingARecordingTakesItsEditAndCursorFiles)
{
    const QString take = recorderTake();
    recordCursor(take);
    test::awaitTask(model->addVideo(take, 640, 480, QStringLiteral("Recording")));
    const auto recording = model->items().first();
    const QString edits = recording.idText() + QStringLiteral(".veskvideo");
    // Written straight into the library, as no call of the model in this test makes such a file.
    Files::writeAtomically(inLibrary(edits), "{}");
    // Copies the recording editor kept of an unusable project go too; another recording's copy stays.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString recovered = edits + QStringLiteral(".recovered-") + uuid;
    Files::writeAtomically(inLibrary(recovered), "{\"version\":9}");
    // Carries the same kind of ending as the copy above but a different id in front, which catches
    // a match that looks at the ending alone.
    const QString others = uuid + QStringLiteral(".veskvideo.recovered-1");
    Files::writeAtomically(inLibrary(others), "{}");
    model->remove(recording);
    settled();
    EXPECT_TRUE(model->items().isEmpty());
    for (const QString& suffix : {QStringLiteral(".mp4"), QStringLiteral(".veskvideo"), QStringLiteral(".veskpointer")}) {
        EXPECT_FALSE(inLibraryExists(recording.idText() + suffix)) << suffix.toStdString();
    }
    EXPECT_FALSE(inLibraryExists(recovered));
    EXPECT_TRUE(inLibraryExists(others));
    EXPECT_EQ(model->status(), QStringLiteral("Moved capture and its editable files to Trash."));
}

TEST_F(AppModelOperations, ARefusedRemovalKeepsTheCaptureAndClearsBusy)
{
    const auto item = addPlain();
    refuseCommits();
    // Set so that the check below can show that a failed removal clears it; otherwise the window
    // would stay locked.
    model->setIsBusy(true);
    model->remove(item);
    settled();
    EXPECT_EQ(model->items(), QList<CaptureItem>{item});
    EXPECT_FALSE(model->isBusy());
    EXPECT_TRUE(model->status().contains(QStringLiteral("The disk is full."))) << model->status().toStdString();
    // The file must still be in its place: a record without its picture would be as bad as a lost
    // capture.
    EXPECT_TRUE(inLibraryExists(item.filename));
}

// The model deletes a source only when it is a take in a recorder's folder at one of the places
// the recorder uses. Four other cases show where the line runs: the old temporary place, a user's
// file, a file inside the library and a lookalike folder.
TEST_F(AppModelOperations, AddVideoCopiesTheTakeAndDeletesOnlyTheRecordersWorkFile)
{
    const QString take = recorderTake("take");
    // The inode number tells whether two paths are the same file on disk; equal content would not
    // show that. A path that cannot be read gives 0.
    const auto inode = [](const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    // Noted before the add, because the take's own path is gone afterwards.
    const ino_t taken = inode(take);
    test::awaitTask(model->addVideo(take, 1920, 1080, QStringLiteral("Screen recording")));
    const auto recording = model->items().first();
    EXPECT_TRUE(recording.isVideo);
    EXPECT_EQ(recording.filename, recording.idText() + QStringLiteral(".mp4"));
    EXPECT_EQ(QSize(recording.width, recording.height), QSize(1920, 1080));
    EXPECT_EQ(Files::readAll(inLibrary(recording.filename)), QByteArray("take"));
    // The recorder's take goes in without a copy of its content.
    EXPECT_EQ(inode(inLibrary(recording.filename)), taken);
    EXPECT_FALSE(QFileInfo::exists(take));
    EXPECT_EQ(model->status(), QStringLiteral("Recording saved to your library."));
    EXPECT_EQ(quickAccessed, QList<CaptureItem>{recording});
    // The temporary folder counts as one of the recorder's places too, so this take is removed
    // after saving like the first.
    const QString earlierTake = recorderTake("earlier take", QDir::tempPath());
    test::awaitTask(model->addVideo(earlierTake, 1920, 1080, QStringLiteral("Recovered recording")));
    EXPECT_FALSE(QFileInfo::exists(earlierTake));

    // Any other source is the user's own file and stays: beside the library, or inside it.
    model->setShowRecordingQuickAccess(false);
    const QString usersFile = root.filePath(QStringLiteral("holiday.mp4"));
    Files::writeAtomically(usersFile, "mine");
    test::awaitTask(model->addVideo(usersFile, 10, 10, QStringLiteral("Holiday")));
    EXPECT_TRUE(QFileInfo::exists(usersFile));
    // The library keeps a copy of its own, whatever later becomes of the user's file.
    EXPECT_NE(inode(inLibrary(model->items().first().filename)), inode(usersFile));
    // With quick access for recordings switched off the library window is shown instead. The two
    // takes saved before that did not add to the count.
    EXPECT_EQ(libraryShown, 1);
    const QString inside = inLibrary(QStringLiteral("loose.mp4"));
    // Lying in the library folder does not make the file the model's own: it has no record, so it
    // is copied and left.
    Files::writeAtomically(inside, "loose");
    test::awaitTask(model->addVideo(inside, 10, 10, QStringLiteral("Loose")));
    EXPECT_TRUE(QFileInfo::exists(inside));
    // A folder that only looks like the recorder's, outside the folders it makes them in, does not count.
    const QString lookalike = root.filePath(QStringLiteral("Vesk-recording-") + newUuidText());
    Files::createPrivateDirectories(lookalike);
    Files::writeAtomically(Files::join(lookalike, QStringLiteral("take.mp4")), "x");
    test::awaitTask(model->addVideo(Files::join(lookalike, QStringLiteral("take.mp4")), 10, 10, QStringLiteral("Lookalike")));
    // Name and content fit a take, but the parent folder is the test's root. The name alone must
    // not be enough to delete a file.
    EXPECT_TRUE(QFileInfo::exists(Files::join(lookalike, QStringLiteral("take.mp4"))));
}

TEST_F(AppModelOperations, AddVideoReencodesTheCursorFileBesideTheLibraryCopy)
{
    const QString take = recorderTake("take");
    // Written after the take, as the cursor data belongs to the take's present content.
    recordCursor(take);
    test::awaitTask(model->addVideo(take, 1280, 720, QStringLiteral("Screen recording")));
    const auto recording = model->items().first();
    // The copy keeps the take's size and date, so the new file belongs to it.
    EXPECT_EQ(RecordingPointerStore::load(inLibrary(recording.filename)), test::shortPointerTrack());
    // The sentence differs from that of a recording without cursor data, which tells the user that
    // the effects are applied on export.
    EXPECT_EQ(model->status(),
              QStringLiteral("Recording saved with editable cursor data. Open the editor to export it with cursor effects."));
}

// Two ways for a cursor file to be wrong: bytes that are no cursor file at all, and a valid one
// whose take has since changed. Both refuse the whole recording instead of saving it without its
// cursor.
TEST_F(AppModelOperations, AnInvalidCursorFileRefusesTheVideo)
{
    const QString take = recorderTake("take");
    Files::writeAtomically(RecordingPointerStore::cursorPath(take), "cursor track");
    EXPECT_THROW(test::awaitTask(model->addVideo(take, 1280, 720, QStringLiteral("Screen recording"))), std::exception);
    recordCursor(take);
    // The cursor file was made for the 4 bytes of "take". The take now holds the 7 bytes of
    // "retaken", so the two no longer belong together.
    Files::writeAtomically(take, "retaken");
    EXPECT_EQ(test::errorSentence([&] { test::awaitTask(model->addVideo(take, 1280, 720, QStringLiteral("Screen recording"))); }),
              RecordingPointerTrack::invalidSentence());
    EXPECT_TRUE(model->items().isEmpty());
    // Both files stay with the recorder's folder, so nothing of the recording is lost by the
    // refusal.
    EXPECT_TRUE(QFileInfo::exists(take));
    EXPECT_TRUE(QFileInfo::exists(RecordingPointerStore::cursorPath(take)));
}

// The source may be deleted only after the commit succeeded; at this point it is the only copy of
// the recording.
TEST_F(AppModelOperations, AFailedAddVideoLeavesTheSourceAndTheList)
{
    const QString take = recorderTake("take");
    refuseCommits();
    EXPECT_THROW(test::awaitTask(model->addVideo(take, 10, 10, QStringLiteral("Recording"))), std::exception);
    EXPECT_TRUE(QFileInfo::exists(take));
    EXPECT_TRUE(model->items().isEmpty());
}

TEST_F(AppModelOperations, ASourceThatCannotBeDeletedIsNamedInTheStatus)
{
    const QString take = recorderTake("take");
    // The take disappears once the store has copied it, so deleting it afterwards fails.
    model->store().checkpoint = [take](const LibraryStore::Step& step) {
        // Runs at the store's index step, by when the content is already in the library.
        if (step.kind == LibraryStore::Step::Kind::index) QFile::remove(take);
    };
    test::awaitTask(model->addVideo(take, 10, 10, QStringLiteral("Recording")));
    // The recording counts as saved even though the clean-up failed, so the trouble is told in the
    // status line and not thrown as an error.
    EXPECT_EQ(model->status(), QStringLiteral("Recording saved. An extra recovery copy remains at %1.").arg(take));
    EXPECT_EQ(model->items().size(), 1);
}

TEST_F(AppModelOperations, FilteredKeepsCategoryAndSearchMatchesInOrder)
{
    // Builds a record in memory; the files it names do not exist, which is enough because
    // filtering looks at the records alone.
    auto record = [](const char* title, const char* text, bool favorite, bool video) {
        CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = QString::fromUtf8(title);
        item.filename = item.idText() + (video ? QStringLiteral(".mp4") : QStringLiteral(".png"));
        item.recognizedText = QString::fromUtf8(text);
        item.favorite = favorite;
        item.isVideo = video;
        return item;
    };
    const auto bill = record("Bill", "invoice from march", true, false);
    const auto notes = record("Notes", "invoice", false, false);
    const auto demo = record("Invoice demo", "", true, true);
    const auto chart = record("Chart", "", false, false);
    // Puts the list in place directly, without the store, so its order is exactly the one the
    // expectations use.
    model->setItems({bill, notes, demo, chart});
    struct Case {
        const char* category;
        const char* search;
        QList<CaptureItem> expected;
    };
    // "INVOICE" finds Bill by its recognised text and Invoice demo by its title, so case does not
    // count and both fields are searched. An unknown category such as "Somewhere" leaves nothing
    // out. Two blanks are searched for as they stand, and since no record holds two in a row,
    // nothing matches.
    const Case cases[] = {
        {"All captures", "", {bill, notes, demo, chart}},
        {"Favorites", "INVOICE", {bill, demo}},
        {"Screenshots", "invoice", {bill, notes}},
        {"Recordings", "", {demo}},
        {"Somewhere", "char", {chart}},
        {"All captures", "  ", {}},
        {"Favorites", "", {bill, demo}},
    };
    // The same model serves all the cases, so category and search are both set each time and
    // nothing carries over from the one before.
    for (const auto& c : cases) {
        model->setCategory(QString::fromUtf8(c.category));
        model->setSearch(QString::fromUtf8(c.search));
        EXPECT_EQ(model->filtered(), c.expected) << c.category << " / '" << c.search << "'";
    }
}

// The item passed in only says which record is meant; the new value is the opposite of the one
// stored, not of the one in the caller's copy.
TEST_F(AppModelOperations, ToggleFavoriteFlipsTheStoredRecord)
{
    const auto item = addPlain();
    model->toggleFavorite(item);
    settled();
    EXPECT_TRUE(model->items().first().favorite);
    EXPECT_TRUE(storedIndex().first().favorite);
    model->toggleFavorite(item); // a stale copy: the stored flag is what flips
    settled();
    EXPECT_FALSE(model->items().first().favorite);

    CaptureItem stranger = item;
    // An id the library does not know: the call must add nothing and change nothing.
    stranger.id = QUuid::createUuid();
    model->toggleFavorite(stranger);
    settled();
    EXPECT_EQ(model->items().size(), 1);

    refuseCommits();
    model->setIsBusy(true);
    // The stored flag is false by now. With the commit refused it has to stay false in the list
    // too, or the list would run ahead of the disk.
    model->toggleFavorite(item);
    settled();
    EXPECT_FALSE(model->items().first().favorite);
    EXPECT_FALSE(model->isBusy());
    EXPECT_TRUE(model->status().contains(QStringLiteral("The disk is full.")));
}

TEST_F(AppModelOperations, ImportAddsEveryReadableFileTitledByItsName)
{
    const QString a = root.filePath(QStringLiteral("a.png"));
    const QString b = root.filePath(QStringLiteral("b.png"));
    const QString c = root.filePath(QStringLiteral("c.gif"));
    ASSERT_TRUE(filled(12, 8, Qt::red).save(a));
    // A file in the middle that cannot be read, to show that it does not stop the ones after it.
    Files::writeAtomically(b, "not an image");
    // A one-pixel GIF; Qt reads GIF but cannot write it.
    Files::writeAtomically(c, QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                                         ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35));
    // The fake panel answers with these paths at once, in this order.
    panels->chosenFiles = {a, b, c};
    model->importImages();
    ASSERT_TRUE(eventually([&] { return !model->addingImageFiles(); }));
    ASSERT_EQ(panels->openRequests.size(), 1);
    EXPECT_TRUE(panels->openRequests.first().multipleSelection);
    QStringList titles;
    // The list has the newest first, so prepending turns it back into the order of the import. The
    // titles are the file names without their endings.
    for (const auto& item : model->items()) titles.prepend(item.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // Each imported picture opens in the editor, as there are fewer than the limit for one run.
    EXPECT_EQ(edited.size(), titles.size());

    panels->chosenFiles.clear(); // cancelled: nothing happens
    model->setStatus(QStringLiteral("Kept."));
    model->importImages();
    EXPECT_EQ(model->status(), QStringLiteral("Kept."));
}

TEST_F(AppModelOperations, OpenedFilesThatCannotBeReadAreNamedAndTheRestAdded)
{
    const auto file = [&](const char* name) { return root.filePath(QString::fromUtf8(name)); };
    ASSERT_TRUE(filled(12, 8, Qt::red).save(file("good.png")));
    const QByteArray png = Files::readAll(file("good.png"));
    // Half a PNG still begins like a PNG, so it is recognised as one and fails only in decoding.
    // That is why its reason differs from that of a text file.
    Files::writeAtomically(file("truncated.png"), png.left(png.size() / 2));
    Files::writeAtomically(file("text.png"), "plain text");
    // The header of a 30000 × 30000 picture, ended by an empty first data chunk.
    Files::writeAtomically(file("huge.png"), test::pngDeclaring(30000, 30000) + QByteArray("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12));
    Files::writeAtomically(file("project.vesk"), "{}");
    QDir().mkdir(file("folder.png"));
    // The link itself exists, but its target does not, so the system's own reason for a missing
    // file is reported.
    ASSERT_EQ(::symlink("nowhere.png", QFile::encodeName(file("dangling.png")).constData()), 0);
    // Opening a pipe for reading waits until somebody writes to it. It has to be refused by its
    // kind before it is opened, or the run would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("pipe.png")).constData(), 0600), 0);
    // A GIF whose screen and picture claim 65535 × 65535 pixels.
    Files::writeAtomically(file("wide.gif"), QByteArray("GIF89a\xff\xff\xff\xff\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                                                        ",\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00;", 35));
    {
        QFile sparse(file("sparse.png"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // Sets a length of 2 GiB without writing any data, so the file takes hardly any room.
        // Reading it whole just to find that it is no picture would cost that much memory.
        ASSERT_TRUE(sparse.resize(qint64(2) << 30));
    }
    // A picture that uses itself.
    Files::writeAtomically(file("nested.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                                               R"(width="64" height="64"><g id="a"><rect width="1" height="1"/>)"
                                               R"(<use xlink:href="#a"/></g></svg>)");
    // The reasons fall into groups: not an image, damaged, too large by its declared size, not a
    // regular file, and missing. The declared size is enough for refusal, so no memory for 30000 ×
    // 30000 pixels is needed.
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"truncated.png", "it is damaged or not a supported image"},
        {"text.png", "it is not a supported image"},
        {"huge.png", "it is too large (30000 × 30000)"},
        {"wide.gif", "it is too large (65535 × 65535)"},
        {"sparse.png", "it is not a supported image"},
        {"nested.svg", "it is not a supported image"},
        {"project.vesk", "it is not a supported image"},
        {"folder.png", "it is not a regular file"},
        {"dangling.png", "no such file or directory"},
        {"pipe.png", "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Noted anew for each file, so every refusal is seen to bring the library forward exactly
        // once.
        const int shown = libraryShown;
        model->addImageFiles({QUrl::fromLocalFile(file(c.name))});
        ASSERT_TRUE(eventually([&] { return !model->addingImageFiles(); }));
        EXPECT_EQ(model->status(), QStringLiteral("Could not open \"%1\" as an image: %2.").arg(QString::fromUtf8(c.name), QString::fromUtf8(c.reason)))
            << model->status().toStdString();
        EXPECT_TRUE(model->items().isEmpty());
        // Handed off while an editor is in front, the refusal brings the library and its status line forward.
        EXPECT_EQ(libraryShown, shown + 1);
    }
    EXPECT_EQ(QFileInfo(file("sparse.png")).size(), qint64(2) << 30);

    // A name that is not UTF-8 opens the file it names.
    const QByteArray odd = QFile::encodeName(root.path()) + "/odd\xff.png";
    ASSERT_TRUE(QFile::copy(file("good.png"), root.filePath(QStringLiteral("copy.png"))));
    // The name holds a byte that is no valid UTF-8, so the copy gets it from rename, which takes
    // raw bytes.
    ASSERT_EQ(::rename(QFile::encodeName(root.filePath(QStringLiteral("copy.png"))).constData(), odd.constData()), 0);
    // The raw byte travels percent-encoded in the URL. The third address is not a local file and
    // adds nothing, so two captures are expected from three entries.
    model->addImageFiles({QUrl::fromLocalFile(file("good.png")), QUrl::fromEncoded("file://" + odd.toPercentEncoding("/")),
                          QUrl(QStringLiteral("https://example.invalid/a.png"))});
    ASSERT_TRUE(eventually([&] { return !model->addingImageFiles(); }));
    ASSERT_EQ(model->items().size(), 2);
    EXPECT_EQ(model->items()[1].title, QStringLiteral("good"));
    // The byte must survive the way from the URL to the title in the form in which Qt decodes file
    // names.
    EXPECT_EQ(model->items()[0].title, QFile::decodeName("odd\xff"));
}

TEST_F(AppModelOperations, ManyOpenedFilesAreAddedOneATurnAndOnlyTheFirstFewOpen)
{
    QList<QUrl> urls;
    for (int index = 0; index < 8; ++index) {
        const QString path = root.filePath(QStringLiteral("shot %1.png").arg(index));
        // Each picture has its own width, from 10 to 17, so no two are alike.
        ASSERT_TRUE(filled(10 + index, 6, Qt::blue).save(path));
        urls.append(QUrl::fromLocalFile(path));
    }
    Files::writeAtomically(root.filePath(QStringLiteral("notes.png")), "plain text");
    // Only queues the files: the call returns before the first one is read.
    model->addImageFiles(urls.mid(0, 6));
    EXPECT_TRUE(model->items().isEmpty()) << "the files are added from the event loop";
    // Other work is served between two files, and files handed over meanwhile join the run.
    std::optional<qsizetype> addedWhenServed;
    QTimer::singleShot(0, model.get(), [&] {
        addedWhenServed = model->items().size();
        // Joins the run under way with one picture, a file that is no picture and one more
        // picture, so the refusal falls between two successes and must be remembered until the
        // run's end.
        model->addImageFiles({urls.mid(6, 1).first(), QUrl::fromLocalFile(root.filePath(QStringLiteral("notes.png"))), urls.last()});
    });
    ASSERT_TRUE(eventually([&] { return !model->addingImageFiles(); }));
    ASSERT_TRUE(addedWhenServed);
    // The timer was served before all six were in, so the run gives way to the event loop between
    // files instead of adding them in one go.
    EXPECT_LT(*addedWhenServed, 6);
    // Six files from the first call and two from the second; "notes.png" is the ninth and adds
    // nothing.
    ASSERT_EQ(model->items().size(), 8);
    EXPECT_EQ(model->items().first().title, QStringLiteral("shot 7"));
    EXPECT_EQ(model->items().last().title, QStringLiteral("shot 0"));
    // The rest go to the library without a window each. The sentence below does the sum: 8 added,
    // 3 opened, 5 in the library only. Files that join a run share its limit.
    ASSERT_EQ(edited.size(), AppModel::maximumEditedImageFiles);
    EXPECT_EQ(edited.first().title, QStringLiteral("shot 0"));
    EXPECT_EQ(model->status(), QStringLiteral("Added 8 images to the library; the first 3 were opened and the other 5 are in "
                                              "the library. Could not open \"notes.png\" as an image: it is not a supported image."));
    EXPECT_EQ(libraryShown, 2) << "once when the first file went to the library alone, once for the refusal";

    // A later run opens its first files again.
    edited.clear();
    // The count of opened files starts again with a new run, so this one opens although the limit
    // was reached before.
    model->addImageFiles(urls.mid(0, 1));
    ASSERT_TRUE(eventually([&] { return !model->addingImageFiles(); }));
    EXPECT_EQ(edited.size(), 1);
    EXPECT_EQ(model->status(), QStringLiteral("Saved 10 × 6 capture."));
}

// A busy machine holds recognition back; the files the user opens go in and show at once all the same. The
// captures waiting for their text are listed on disk and read one at a time, from their files.
TEST_F(AppModelOperations, OpenedFilesAreAddedWhileTheirTextWaits)
{
    QList<QSize> read;
    // Keeps the size of each picture handed over and then waits, so the length of the list is the
    // number of recognitions begun.
    model->recognizeCapture = [&read, gate = &gate](QImage image) {
        read.append(image.size());
        return waitForRelease(gate);
    };
    model->addImageFiles(pages(3));
    ASSERT_TRUE(eventually([&] { return !model->addingImageFiles(); })) << "the files waited for recognition";
    EXPECT_EQ(model->items().size(), 3);
    EXPECT_EQ(edited.size(), 3);
    settle();
    EXPECT_EQ(read.size(), 1) << "one recognition at a time";
    // One line for each capture still without its text, the one being read included, so a kill at
    // this moment would lose none of them.
    EXPECT_EQ(Files::readAll(inLibrary(QStringLiteral(".recognition-pending"))).count('\n'), 3);

    const QStringList texts{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    for (qsizetype index = 0; index < texts.size(); ++index) {
        // A text is released only after the next recognition has begun. Two released together
        // would both go to the same waiter, and the second would be lost.
        ASSERT_TRUE(eventually([&] { return read.size() == index + 1; }));
        Q_EMIT gate.released(texts.at(index));
    }
    ASSERT_TRUE(eventually([&] { return !inLibraryExists(QStringLiteral(".recognition-pending")); }));
    EXPECT_EQ(read, QList<QSize>(3, QSize(20, 20)));
    QStringList stored;
    // Prepending gives the order in which the files were added. The texts match it, so the
    // captures were read from the oldest to the newest.
    for (const CaptureItem& item : storedIndex()) stored.prepend(item.recognizedText);
    EXPECT_EQ(stored, texts);
}

TEST_F(AppModelOperations, PasteAddsTheClipboardImageOrAsksForOne)
{
    // Text alone is no picture. The status then tells the user what to do, and no capture is made.
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    model->pasteImage();
    settled();
    EXPECT_EQ(model->status(), QStringLiteral("Copy an image first, then paste it here."));
    EXPECT_TRUE(model->items().isEmpty());

    Platform::clipboard().setPng(ImageTools::png(filled(9, 7, Qt::green)));
    // The call returns before anything is added, which is why the model has to count as saving
    // from this moment on.
    model->pasteImage();
    // Read off the main thread; a quit waits for it.
    EXPECT_TRUE(model->saving());
    settled();
    ASSERT_EQ(model->items().size(), 1);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Pasted image"));
    EXPECT_EQ(model->items().first().width, 9);
}

TEST_F(AppModelOperations, APastedTranslucentPictureIsStoredWithEveryLevel)
{
    // Colour and alpha are held separately in this format. In a premultiplied one, grey 5 at alpha
    // 8 would become 5 × 8 / 255, rounded to 0, and the level would be gone before the paste
    // begins.
    QImage picture(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Greys run through 0 to 255 and the alpha below through 1 to 255. Alpha 0 is left
            // out, because the colour of a fully transparent pixel need not survive.
            const int grey = (x * 5 + y * 3) % 256;
            picture.setPixel(x, y, qRgba(grey, grey, grey, (x * 7 + y * 11) % 255 + 1));
        }
    }
    Platform::clipboard().setPng(ImageTools::png(picture));
    model->pasteImage();
    settled();
    ASSERT_EQ(model->items().size(), 1);
    // Brought into the format of the original, so that pixel values can be compared directly.
    const QImage stored = QImage(inLibrary(model->items().first().filename)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(stored.size(), picture.size());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y) {
        // Counts the differences and reports them once, instead of up to 3072 failures for a
        // single mistake.
        for (int x = 0; x < picture.width(); ++x) differing += stored.pixel(x, y) != picture.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << "pixels whose levels the paste changed";
}

TEST_F(AppModelOperations, APastedPictureThatDoesNotReadIsNamedWithTheReason)
{
    const auto file = [&](const char* name) { return root.filePath(QString::fromUtf8(name)); };
    ASSERT_TRUE(filled(12, 8, Qt::red).save(file("good.png")));
    const QByteArray png = Files::readAll(file("good.png"));
    // The header of a 30000 × 30000 picture, ended by an empty first data chunk.
    Files::writeAtomically(file("huge.png"), test::pngDeclaring(30000, 30000) + QByteArray("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12));
    Files::writeAtomically(file("notes.txt"), "plain text");
    const auto onClipboard = [](const QByteArray& bytes) {
        auto* content = new QMimeData;
        content->setData(QStringLiteral("image/png"), bytes);
        // The clipboard takes ownership of the content, so it is neither deleted nor touched again
        // here.
        QGuiApplication::clipboard()->setMimeData(content);
    };
    // Puts the files on the clipboard as a file manager does, by their addresses and without
    // picture data. They need not exist.
    const auto filesOnClipboard = [&](const QStringList& names) {
        auto* content = new QMimeData;
        QList<QUrl> urls;
        for (const QString& name : names) urls.append(QUrl::fromLocalFile(root.filePath(name)));
        content->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(content);
    };
    // Picture data and files are worded differently: data has no name, so the sentence speaks of
    // the clipboard, while a file is named. Of several files that fail, the first one is reported.
    const struct {
        const char* what;
        std::function<void()> copy;
        const char* status;
    } cases[] = {
        {"damaged picture data", [&] { onClipboard(png.left(png.size() / 2)); },
         "Could not paste the picture on the clipboard: it is damaged or not a supported image."},
        {"a picture too large to decode", [&] { onClipboard(Files::readAll(file("huge.png"))); },
         "Could not paste the picture on the clipboard: it is too large (30000 × 30000)."},
        {"a file too large", [&] { filesOnClipboard({QStringLiteral("huge.png")}); },
         "Could not open \"huge.png\" as an image: it is too large (30000 × 30000)."},
        {"files that are no pictures: the first is named", [&] { filesOnClipboard({QStringLiteral("notes.txt"), QStringLiteral("gone.png")}); },
         "Could not open \"notes.txt\" as an image: it is not a supported image."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.copy();
        model->pasteImage();
        settled();
        EXPECT_EQ(model->status(), QString::fromUtf8(c.status)) << model->status().toStdString();
        EXPECT_TRUE(model->items().isEmpty());
    }

    // The first file that reads is pasted.
    filesOnClipboard({QStringLiteral("notes.txt"), QStringLiteral("good.png")});
    // The text file in front is passed over without an error, since another file could be pasted.
    // The width of 12 below is that of good.png.
    model->pasteImage();
    settled();
    ASSERT_EQ(model->items().size(), 1);
    EXPECT_EQ(model->items().first().width, 12);
}

// A picture is offered as PNG data and a recording as its file, since a whole video does not
// belong on the clipboard. Reading a picture takes time, so the order of the requests, not that of
// their completion, must decide what ends up there.
TEST_F(AppModelOperations, CopyPutsAPictureOrARecordingsFileOnTheClipboard)
{
    // Otherwise adding the capture would fill the clipboard and hide a copy that did nothing.
    model->setAutoCopy(false);
    const auto shot = addPlain();
    model->copy(shot);
    // The file is read off the main thread, and goes out as its own PNG bytes.
    ASSERT_TRUE(eventually([&] { return model->status() == QStringLiteral("Copied to clipboard."); }));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), Files::readAll(inLibrary(shot.filename)));
    EXPECT_EQ(clipboardImage().size(), QSize(40, 30));

    test::awaitTask(model->addVideo(recorderTake(), 10, 10, QStringLiteral("Recording")));
    const auto recording = model->items().first();
    // Cleared so that the sentence checked at the end can only come from the copies below.
    model->setStatus(QString());
    // The picture asked for first, still being read, does not replace the recording asked for after it.
    model->copy(shot);
    model->copy(recording);
    // Lets the picture's reading finish on its thread. The turns of the event loop after it would
    // then deliver the late result, which must be dropped.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    settle();
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->urls(), QList<QUrl>{QUrl::fromLocalFile(inLibrary(recording.filename))});
    // File managers of the GNOME family expect this form: the word "copy", a line break and the
    // encoded addresses.
    EXPECT_EQ(content->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + QUrl::fromLocalFile(inLibrary(recording.filename)).toEncoded());
    EXPECT_FALSE(content->hasImage());
    EXPECT_EQ(model->status(), QStringLiteral("Copied to clipboard."));

    QFile::remove(inLibrary(shot.filename));
    model->copy(shot);
    ASSERT_TRUE(eventually([&] { return model->status() == QStringLiteral("Could not open this capture to copy it."); }));
    // A copy that fails leaves the clipboard as it was instead of emptying it.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(inLibrary(recording.filename))});
}

TEST_F(AppModelOperations, ExportWritesTheChosenFileAndGuardsItself)
{
    const auto shot = addPlain(QStringLiteral("Holiday"));
    const QString target = root.filePath(QStringLiteral("Holiday.png"));
    // The fake panel answers with this path. An empty location stands for a cancelled dialog
    // further down.
    panels->saveLocation = target;
    model->exportCapture(shot);
    EXPECT_TRUE(model->isBusy());
    // A failure elsewhere clears isBusy while the export runs; a second export still does not start.
    model->setIsBusy(false);
    model->exportCapture(shot);
    ASSERT_TRUE(eventually([&] { return model->status() == QStringLiteral("Exported Holiday.png."); }));
    // One request for two calls: the second ended before it reached the panel.
    EXPECT_EQ(panels->saveRequests.size(), 1);
    EXPECT_EQ(panels->saveRequests.first().title, QStringLiteral("Export capture"));
    EXPECT_EQ(panels->saveRequests.first().nameFieldValue, QStringLiteral("Holiday.png"));
    EXPECT_EQ(QImage(target).size(), QSize(40, 30));
    EXPECT_FALSE(model->isBusy());

    // Cancelling says nothing; while busy nothing starts; a recording opens in its editor.
    panels->saveLocation.reset();
    model->setStatus(QStringLiteral("Before."));
    model->exportCapture(shot);
    ASSERT_TRUE(eventually([&] { return !model->isBusy(); }));
    EXPECT_EQ(model->status(), QStringLiteral("Before."));
    model->setIsBusy(true);
    model->exportCapture(shot);
    settle();
    // One request came from the first export and one from the cancelled one; the call made while
    // busy added none.
    EXPECT_EQ(panels->saveRequests.size(), 2);
    model->setIsBusy(false);
    test::awaitTask(model->addVideo(recorderTake(), 10, 10, QStringLiteral("Recording")));
    model->exportCapture(model->items().first());
    // A recording needs its editor for export, so the edit hook runs and no save panel appears.
    EXPECT_EQ(edited.size(), 1);
    EXPECT_EQ(panels->saveRequests.size(), 2);

    QFile::remove(inLibrary(shot.filename));
    model->exportCapture(shot);
    // Held busy while the picture is read off the main thread.
    EXPECT_TRUE(model->isBusy());
    ASSERT_TRUE(eventually([&] { return !model->isBusy(); }));
    EXPECT_EQ(model->status(), QStringLiteral("Could not open this capture for export."));
    // The picture is read before the panel opens, so a missing file is reported without first
    // asking for a place to save it.
    EXPECT_EQ(panels->saveRequests.size(), 2);
}

// The chosen picture is copied into the library as a PNG, so the backdrop does not depend on the
// user's file staying where it is.
TEST_F(AppModelOperations, ChoosingABackdropKeepsACopyAndSavesTheSettings)
{
    const QString beach = root.filePath(QStringLiteral("beach.jpg"));
    ASSERT_TRUE(filled(30, 20, Qt::yellow).save(beach, "JPEG"));
    panels->chosenFiles = {beach};
    model->chooseCaptureBackground();
    EXPECT_TRUE(model->importingBackground());
    // The count of 1 below shows that the second call did not even open the panel.
    model->chooseCaptureBackground(); // refused while the first one imports
    EXPECT_EQ(panels->openRequests.size(), 1);
    EXPECT_EQ(panels->openRequests.first().prompt, QStringLiteral("Use background"));
    ASSERT_TRUE(eventually([&] { return !model->importingBackground(); }));
    EXPECT_EQ(model->status(), QStringLiteral("Custom background saved on this computer."));
    EXPECT_EQ(model->captureBackground(), QStringLiteral("Custom image"));
    EXPECT_EQ(model->captureBackgroundName(), QStringLiteral("beach.jpg"));
    // The name is written to the settings as well, so it is known again after a restart.
    EXPECT_EQ(defaults->string(QStringLiteral("captureBackgroundName")), QStringLiteral("beach.jpg"));
    // One fixed name whatever the source is called, and PNG although a JPEG was chosen. A later
    // choice replaces this file.
    const QString stored = inLibrary(QStringLiteral("Assets/CaptureBackground.png"));
    EXPECT_EQ(QImage(stored).size(), QSize(30, 20));

    // The window backdrop takes the stored picture; an unreadable choice keeps the old one.
    model->setWindowBackground(QStringLiteral("Custom image"));
    EXPECT_EQ(model->windowPresentation().customImage->size(), QSize(30, 20));
    const QString broken = root.filePath(QStringLiteral("broken.png"));
    Files::writeAtomically(broken, "no picture");
    panels->chosenFiles = {broken};
    // The broken file's import must also clear a busy flag, as other failures do.
    model->setIsBusy(true);
    model->chooseCaptureBackground();
    ASSERT_TRUE(eventually([&] { return !model->importingBackground(); }));
    EXPECT_EQ(model->status(), QStringLiteral("Choose a readable PNG, JPEG, HEIC or TIFF background."));
    EXPECT_FALSE(model->isBusy());
    // Name and picture must stay a pair: neither may change when the new file does not decode.
    EXPECT_EQ(model->captureBackgroundName(), QStringLiteral("beach.jpg"));
    EXPECT_EQ(QImage(stored).size(), QSize(30, 20));

    // A custom backdrop without its picture is an error and not a silent change to no frame. The
    // other backdrops do not need the file, as the lines below show.
    QFile::remove(stored);
    EXPECT_THROW(model->windowPresentation(), std::exception);
    model->setWindowBackground(QStringLiteral("Mint"));
    EXPECT_EQ(model->windowPresentation().customImage, std::nullopt);
}

// The user's choice has to survive a quit right after the panel closes, so the import may not
// depend on the model that began it.
TEST_F(AppModelOperations, ABackdropImportOutlivedByItsModelStillKeepsThePicture)
{
    const QString beach = root.filePath(QStringLiteral("beach.png"));
    ASSERT_TRUE(filled(30, 20, Qt::yellow).save(beach));
    panels->chosenFiles = {beach};
    {
        // Keeps the worker threads occupied until the end of this block, so the picture cannot be
        // imported while the model still exists.
        test::HeldThreadPool pool;
        model->chooseCaptureBackground();
        settle(); // the import starts on the next turn of the event loop
        // Inside the block on purpose: the pool is given free only after the model has gone.
        model.reset();
    }
    const QString stored = inLibrary(QStringLiteral("Assets/CaptureBackground.png"));
    ASSERT_TRUE(eventually([&] { return QImage(stored).size() == QSize(30, 20); }));
    // Ends what is still running before the fixture removes the folder the import writes into.
    QThreadPool::globalInstance()->waitForDone();
    settle();
}

// A program that forgot to install the hooks must stop with the name of the missing call instead
// of removing a recording without its companion files.
TEST_F(AppModelOperations, AModelUsedWithoutTheFeatureHooksStopsAndSaysWhy)
{
    CaptureItem video;
    video.id = QUuid::createUuid();
    video.filename = QStringLiteral("recording.mp4");
    video.isVideo = true;
    // The list is set directly, because saving a recording through the model would take the hooks
    // along that this test leaves out.
    model->setItems({video});
    // The statement runs in a child process, so emptying the shared hooks there leaves them in
    // place for the other tests. The text is matched against what the child prints to stderr.
    EXPECT_DEATH(
        {
            AppModel::features = {};
            model->remove(video);
        },
        "installFeatureHooks");
}

#include "AppModelTest.moc"
