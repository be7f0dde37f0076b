// The image editor window of the real vesk under a private Xvfb: saving, quitting, and what the library
// holds afterwards.
#include "editor/document/EditorProject.h"
#include "library/CaptureItem.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/SmallDisk.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"
#include "ui/Brand.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

// Vesk with its smoke canvas open in an editor that has the keyboard focus.
class SmokeEditor {
public:
    // With `librarySize`, the library is a small disk of that size of its own.
    explicit SmokeEditor(const QByteArray& librarySize = {})
    {
        if (!librarySize.isEmpty()) {
            disk_ = std::make_unique<vesk::test::SmallDisk>(x_.libraryFolder(), librarySize);
            if (!disk_->mounted()) return;
        }
        if (!x_.startVesk(vesk_, {QStringLiteral("--smoke-fixture")})) return;
        window_ = x_.waitForWindow(QStringLiteral("^Vesk test canvas$"));
        if (!window_) return;
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *window_});
        // The window shows before the picture is read, and until it paints it shows what lay under it, the
        // library's mint Screenshot button among it: keys and drags wait for the canvas's dark card, which no
        // other window of Vesk shows in that size.
        if (!shows(vesk::Brand::ink(), 100000)) window_.reset();
    }
    ~SmokeEditor()
    {
        if (vesk_.state() == QProcess::NotRunning) return;
        vesk_.kill();
        vesk_.waitForFinished(5000);
    }

    bool ready() const { return x_.isRunning() && window_.has_value(); }
    const XvfbSession& x() const { return x_; }
    const vesk::test::SmallDisk* disk() const { return disk_.get(); }
    // Starts Vesk again after it ended, and waits for its library window.
    bool restart()
    {
        return x_.startVesk(vesk_) && x_.waitForWindow(QStringLiteral("^Vesk$")).has_value();
    }

    bool xdotool(const QStringList& arguments) const { return x_.run(QStringLiteral("xdotool"), arguments).has_value(); }
    bool key(const QString& keys) const
    {
        return xdotool({QStringLiteral("key"), QStringLiteral("--window"), *window_, keys});
    }
    // Asks Vesk to end as a logout does; true when it ended cleanly.
    bool terminate()
    {
        vesk_.terminate();
        return vesk::test::ended(vesk_) && vesk_.exitStatus() == QProcess::NormalExit && vesk_.exitCode() == 0;
    }
    bool quit()
    {
        key(QStringLiteral("ctrl+q"));
        return vesk::test::ended(vesk_) && vesk_.exitCode() == 0;
    }

    QDir library() const
    {
        return QDir(QDir(x_.environment().value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Vesk/Library")));
    }
    // The library record of the smoke canvas, read from disk.
    QJsonObject record() const
    {
        QFile file(library().filePath(QStringLiteral("library.json")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const auto json = QJsonDocument::fromJson(file.readAll());
        const QJsonArray items = json.isArray() ? json.array() : json.object().value(QStringLiteral("items")).toArray();
        return items.size() == 1 ? items.first().toObject() : QJsonObject{};
    }
    int revision() const { return record().value(QStringLiteral("imageRevision")).toInt(); }
    // Presses Ctrl+S once and waits, as long as a busy machine may take, for the save that makes the record's
    // image revision `revision`. A second press could save twice.
    bool saveToRevision(int revision) const
    {
        key(QStringLiteral("ctrl+s"));
        return waitUntil([&] { return this->revision() >= revision; }, 60000) && this->revision() == revision;
    }
    // Whether the screen shows at least `count` pixels of exactly this colour, waiting for them as long as a
    // busy machine may take: a picture the editor has taken in and drawn.
    bool shows(QColor colour, int count) const
    {
        return waitUntil([&] { return x_.pixelsOf(colour).value_or(0) >= count; }, 60000);
    }
    QString projectPath() const
    {
        return library().filePath(record().value(QStringLiteral("id")).toString() + QStringLiteral(".vesk"));
    }
    QList<vesk::Annotation> savedMarks() const
    {
        QFile file(projectPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return vesk::EditorProject::decode(file.readAll()).annotations;
    }
    QSize libraryPictureSize() const
    {
        return QImageReader(library().filePath(record().value(QStringLiteral("filename")).toString())).size();
    }
    // An edit, drawn over the canvas: true once more canvas pixels are covered than the pointer can hide.
    bool drawMark() const
    {
        int canvas = 0;
        if (!waitUntil([&] { return (canvas = x_.pixelsOf(vesk::Brand::mint()).value_or(0)) > 1000; }, 60000)) return false;
        drag(QPoint(300, 450), QPoint(500, 550));
        return waitUntil([&] { return x_.pixelsOf(vesk::Brand::mint()).value_or(0) < canvas - 200; }, 60000);
    }
    // A drag in window coordinates, with Alt held when asked, in a few steps.
    void drag(QPoint from, QPoint to, bool alt = false) const
    {
        const auto moveTo = [&](QPoint p) {
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), *window_, QString::number(p.x()), QString::number(p.y())});
        };
        moveTo(from);
        if (alt) xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (const int step : {1, 2, 3, 4}) moveTo(from + (to - from) * step / 4);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        if (alt) xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    }

private:
    XvfbSession x_;
    std::unique_ptr<vesk::test::SmallDisk> disk_;
    QProcess vesk_;
    std::optional<QString> window_;
};

} // namespace

TEST(EditorWindowE2E, QuitWithNothingChangedWritesNothing)
{
    SmokeEditor editor;
    ASSERT_TRUE(editor.ready());
    ASSERT_TRUE(editor.quit()) << "Ctrl+Q did not quit";
    EXPECT_EQ(editor.revision(), 0);
    EXPECT_FALSE(QFile::exists(editor.projectPath()));
}

// SIGTERM while the open edit cannot be saved (the library was changed by another program): no dialog holds
// Vesk, and the edit is kept in Recovery files for the next start to name.
TEST(EditorWindowE2E, SigtermKeepsAnEditThatCannotBeSavedAndQuits)
{
    SmokeEditor editor;
    ASSERT_TRUE(editor.ready());
    ASSERT_TRUE(editor.drawMark()) << "the mark was not drawn";
    const QString index = editor.library().filePath(QStringLiteral("library.json"));
    QFile file(index);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n");
    file.close();
    ASSERT_TRUE(editor.terminate()) << "SIGTERM did not end Vesk";
    EXPECT_EQ(editor.revision(), 0);
    const QDir recovery(editor.library().filePath(QStringLiteral("Recovery")));
    const QStringList folders = recovery.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(QDir(recovery.filePath(folders.first())).entryList({QStringLiteral("*.png"), QStringLiteral("*.vesk")}, QDir::Files).size(), 2);
    EXPECT_TRUE(recovery.exists(QStringLiteral(".quit-notice")));
}

// The same on a full library disk: the edit goes to the temporary folder, and the next start takes its note.
TEST(EditorWindowE2E, SigtermOnAFullLibraryDiskKeepsTheEditInTheTemporaryFolder)
{
    SmokeEditor editor("4m");
    if (editor.disk() && !editor.disk()->mounted()) GTEST_SKIP() << editor.disk()->reason().toStdString();
    ASSERT_TRUE(editor.ready());
    ASSERT_TRUE(editor.drawMark()) << "the mark was not drawn";
    editor.disk()->fill();
    ASSERT_TRUE(editor.terminate()) << "SIGTERM did not end Vesk";
    EXPECT_EQ(editor.revision(), 0);
    EXPECT_FALSE(editor.library().exists(QStringLiteral("Recovery")));
    const QDir temporary(editor.x().environment().value(QStringLiteral("TMPDIR")));
    const QStringList kept = temporary.entryList({QStringLiteral("Vesk edit *")}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    const QDir folder(temporary.filePath(kept.first()));
    EXPECT_EQ(folder.entryList({QStringLiteral("*.png"), QStringLiteral("*.vesk")}, QDir::Files).size(), 2);
    ASSERT_TRUE(folder.exists(QStringLiteral(".quit-notice")));
    ASSERT_TRUE(editor.restart());
    EXPECT_TRUE(waitUntil([&] { return !folder.exists(QStringLiteral(".quit-notice")); }, 60000)) << "the next start did not take the note";
    EXPECT_EQ(folder.entryList({QStringLiteral("*.png"), QStringLiteral("*.vesk")}, QDir::Files).size(), 2);
    EXPECT_TRUE(editor.terminate());
}

TEST(EditorWindowE2E, CtrlSSavesAnEditAndQuitWaitsToSaveTheNextOne)
{
    SmokeEditor editor;
    ASSERT_TRUE(editor.ready());
    editor.drag(QPoint(300, 450), QPoint(500, 550));
    ASSERT_TRUE(editor.saveToRevision(1));
    EXPECT_EQ(editor.savedMarks().size(), 1);
    editor.drag(QPoint(600, 450), QPoint(800, 550));
    ASSERT_TRUE(editor.quit());
    EXPECT_EQ(editor.revision(), 2);
    EXPECT_EQ(editor.savedMarks().size(), 2);
}

TEST(EditorWindowE2E, APastedPictureAndACropAreSaved)
{
    SmokeEditor editor;
    ASSERT_TRUE(editor.ready());
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("copied.png"));
    QImage picture(120, 80, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    QProcess owner;
    owner.setProcessEnvironment(editor.x().environment());
    vesk::test::startBuiltProgram(owner, QStringLiteral("clipboard_owner"), {png});
    ASSERT_TRUE(owner.waitForReadyRead(vesk::test::withoutDeadline));
    ASSERT_TRUE(owner.readAll().contains("READY"));

    // A save is refused while the pasted picture is still being taken in: it is saved once it is drawn.
    editor.key(QStringLiteral("ctrl+v"));
    ASSERT_TRUE(editor.shows(Qt::red, 40 * 30)) << "the pasted picture was not drawn";
    ASSERT_TRUE(editor.saveToRevision(1));
    const QList<vesk::Annotation> marks = editor.savedMarks();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.first().tool, vesk::EditTool::image);
    owner.kill();
    owner.waitForFinished(5000);

    // The crop tool's key, a new crop drawn with Alt, Return applies it.
    editor.key(QStringLiteral("c"));
    editor.drag(QPoint(400, 300), QPoint(700, 500), true);
    editor.key(QStringLiteral("Return"));
    ASSERT_TRUE(editor.saveToRevision(2));
    const QSize cropped = editor.libraryPictureSize();
    EXPECT_LT(cropped.width(), 1200);
    EXPECT_LT(cropped.height(), 760);
    EXPECT_GT(cropped.width(), 250) << "about 300 points at the fit scale";
    EXPECT_EQ(cropped.width(), editor.record().value(QStringLiteral("width")).toInt());

    ASSERT_TRUE(editor.quit());
    EXPECT_EQ(editor.revision(), 2) << "nothing changed since the last save: quitting writes nothing";
}

// An editor opened by handing Vesk a picture file, left unchanged, closes when the window manager's close
// button asks it to (WM_DELETE_WINDOW), at once or after its picture is drawn, with openbox and without a
// window manager.
class EditorCloseRequest : public testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(EditorCloseRequest, AnUnchangedEditorOfAnOpenedFileCloses)
{
    const auto [managed, afterDrawn] = GetParam();
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    if (managed) {
        ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    QImage picture(2400, 1600, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 160));
    ASSERT_TRUE(picture.save(path));
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk, {path}));
    const std::optional<QString> editor = x.waitForWindow(QStringLiteral("^photo$"));
    ASSERT_TRUE(editor) << "no editor opened for the file";
    if (afterDrawn) {
        ASSERT_TRUE(waitUntil([&] { return x.pixelsOf(QColor(200, 30, 160)).value_or(0) > 10000; }, 60000))
            << "the picture was not drawn";
    }
    x.askToClose(*editor);
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<QString> shown = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"),
                                                   QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^photo$")});
        // xdotool fails when it finds none.
        return !shown || shown->trimmed().isEmpty();
    }, 15000)) << "the editor stayed on screen";
    // Closed with nothing changed, it wrote nothing.
    const QList<vesk::CaptureItem> items = x.library();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().imageRevision.value_or(0), 0);
    // How long a loaded machine takes to quit is not what this asks.
    vesk.terminate();
    if (!vesk.waitForFinished(60000)) vesk.kill();
    vesk.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, EditorCloseRequest, testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "openbox" : "none")
                                 + (std::get<1>(info.param) ? "_drawn" : "_atOnce");
                         });
