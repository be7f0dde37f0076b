// The recording editor of the real vesk under a private Xvfb: a recording of the library opens from its card,
// clips are split and the split undone with the window's keys, the edits are kept when the window closes or
// the system ends Vesk, and an MP4 of the selection is exported without touching the recording.
#include "library/CaptureItem.h"
#include "library/Files.h"
#include "library/Json.h"
#include "platform/media/Asset.h"
#include "recording/edit/RecordingProjectStore.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/MediaFixture.h"
#include "support/SoundTrackSamples.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

constexpr int recordingSeconds = 5;

// Where the widget dump lays out the widgets of a view, by path, in window coordinates.
std::map<std::string, QRect> layoutOf(const QStringList& arguments)
{
    QProcess dump;
    vesk::test::startBuiltProgram(dump, QStringLiteral("widget_dump"), arguments);
    std::map<std::string, QRect> frames;
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0) return frames;
    for (const QByteArray& bytes : dump.readAllStandardOutput().split('\n')) {
        if (bytes.isEmpty()) continue;
        const auto line = nlohmann::json::parse(bytes.toStdString());
        const auto& g = line["geometry"];
        frames[line["path"].get<std::string>()] = QRect(g[0].get<int>(), g[1].get<int>(), g[2].get<int>(), g[3].get<int>());
    }
    return frames;
}

class RecordingEditorApp : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        library = QDir(x.environment().value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Vesk/Library"));
        vesk::Files::createPrivateDirectories(library);
        item.id = QUuid::createUuid();
        item.title = QStringLiteral("Product tour");
        item.filename = item.idText() + QStringLiteral(".mp4");
        item.created = 780000000;
        item.isVideo = true;
        vesk::test::MediaFixture fixture;
        fixture.size = QSize(320, 180);
        fixture.frames = recordingSeconds * 30;
        // System audio and the microphone, each in a track of its own as recordings made before their mix.
        fixture.tones = {{0, double(recordingSeconds), 440}, {0, double(recordingSeconds), 660}};
        item.width = fixture.size.width();
        item.height = fixture.size.height();
        video = fixture.write(QDir(library).filePath(item.filename));
        vesk::Files::writeAtomically(QDir(library).filePath(QStringLiteral("library.json")), vesk::CaptureItem::encodeIndex({item}));
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        original = file.readAll();

        for (const auto& [path, frame] : layoutOf({QStringLiteral("library"), QStringLiteral("--library"), library})) {
            if (QString::fromStdString(path).endsWith(QStringLiteral("/CaptureCard#0/preview"))) cardCentre = frame.center();
        }
        ASSERT_TRUE(cardCentre) << "the widget dump shows no card";
        editorLayout = layoutOf({QStringLiteral("recording"), QStringLiteral("--seed"), QString::number(recordingSeconds)});
        ASSERT_FALSE(editorLayout.empty()) << "the widget dump has no recording editor";

        ASSERT_TRUE(x.startVesk(vesk));
        const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
        ASSERT_TRUE(window);
        libraryWindow = *window;
    }

    void TearDown() override
    {
        if (vesk.state() == QProcess::NotRunning) return;
        vesk.terminate();
        EXPECT_TRUE(vesk::test::ended(vesk));
    }

    void xdotool(const QStringList& arguments) const { x.run(QStringLiteral("xdotool"), arguments); }

    // Double-clicks the recording's card and waits for its editor window.
    std::optional<QString> openEditor()
    {
        if (!cardCentre) return std::nullopt;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), libraryWindow, QString::number(cardCentre->x()),
                 QString::number(cardCentre->y())});
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("120"),
                 QStringLiteral("1")});
        const std::optional<QString> window = x.waitForWindow(QStringLiteral("^Vesk · Recording editor$"));
        if (window) editorFrame = x.windowGeometry(*window);
        return window;
    }

    // Clicks the middle of an editor widget, by its path under the editor view.
    void click(const QString& window, const std::string& path)
    {
        const QRect frame = editorLayout.at("recording/videoEditor/" + path);
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("mousemove"), QString::number(editorFrame->x() + frame.center().x()),
                 QString::number(editorFrame->y() + frame.center().y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    // Vesk's windows on the screen, found by their class: alerts carry no WM_NAME, which the name search reads.
    QStringList visibleWindows() const
    {
        return x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                 QStringLiteral("^Vesk$")})
            .value_or(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void keys(const QString& window, const QStringList& sequence) const
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        for (const QString& key : sequence) xdotool({QStringLiteral("key"), key});
    }

    // Types a time into one of the selection fields and applies it.
    void typeTime(const QString& window, const std::string& field, const QString& time)
    {
        click(window, "trimControls/rangeRow/" + field);
        keys(window, {QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), time});
        keys(window, {QStringLiteral("Return")});
    }

    std::optional<vesk::RecordingEditProject> project() const
    {
        try {
            if (!QFile::exists(vesk::RecordingProjectStore::projectPath(video))) return std::nullopt;
            return vesk::RecordingProjectStore::load(video);
        } catch (const std::exception&) {
            return std::nullopt; // being replaced
        }
    }

    std::size_t segments() const
    {
        const auto saved = project();
        return saved && saved->edits ? saved->edits->segments.size() : 0;
    }

    bool selectionIs(double start, double end) const
    {
        const auto saved = project();
        return saved && saved->selection && std::abs(saved->selection->start - start) < 0.001
            && std::abs(saved->selection->end - end) < 0.001;
    }

    XvfbSession x;
    QString library;
    vesk::CaptureItem item;
    QString video;
    QByteArray original;
    std::optional<QPoint> cardCentre;
    std::map<std::string, QRect> editorLayout;
    std::optional<QRect> editorFrame;
    QProcess vesk;
    QString libraryWindow;
};

} // namespace

TEST_F(RecordingEditorApp, SplitsUndoesKeepsTheEditsAndExportsTheSelection)
{
    std::optional<QString> editor = openEditor();
    ASSERT_TRUE(editor) << "double-clicking the card opened no recording editor";
    ASSERT_EQ(editorFrame->size(), editorLayout.at("recording").size());

    // The fields take input once the recording has loaded; the start moves the playhead there.
    ASSERT_TRUE(waitUntil([&] {
        typeTime(*editor, "startField", QStringLiteral("00:02.500"));
        return waitUntil([&] { return selectionIs(2.5, recordingSeconds); }, 1000);
    })) << "the typed start was never applied";

    click(*editor, "trimControls/editRow/split");
    ASSERT_TRUE(waitUntil([&] { return segments() == 2; })) << "Split did not cut the clip at the playhead";

    // With the preview focused, Ctrl+Z is the editor's undo.
    click(*editor, "preview/player");
    keys(*editor, {QStringLiteral("ctrl+z")});
    ASSERT_TRUE(waitUntil([&] { return segments() == 1; })) << "Ctrl+Z did not undo the split";

    // Split waits for the preview of the undone edit; a split at the same playhead twice cuts once.
    ASSERT_TRUE(waitUntil([&] {
        click(*editor, "trimControls/editRow/split");
        return waitUntil([&] { return segments() == 2; }, 1000);
    })) << "the second split did not happen";

    keys(*editor, {QStringLiteral("ctrl+w")});
    // The question: a new window of Vesk's, titled "Vesk" (a tool tip has no title).
    ASSERT_TRUE(waitUntil([&] {
        return !x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                 QStringLiteral("^Vesk · Recording editor$")})
                    .value_or(QString())
                    .contains(*editor);
    })) << "Ctrl+W did not close the editor";
    EXPECT_EQ(segments(), 2u) << "the closed editor's clips are kept";

    // Opened again, it exports two seconds across both clips.
    editor = openEditor();
    ASSERT_TRUE(editor) << "the recording did not open again";
    ASSERT_TRUE(waitUntil([&] {
        typeTime(*editor, "startField", QStringLiteral("00:01.000"));
        return waitUntil([&] { return selectionIs(1, recordingSeconds); }, 1000);
    }));
    typeTime(*editor, "endField", QStringLiteral("00:03.000"));
    ASSERT_TRUE(waitUntil([&] { return selectionIs(1, 3); }));
    EXPECT_EQ(segments(), 2u);

    const QString target = QDir(x.environment().value(QStringLiteral("TMPDIR"))).filePath(QStringLiteral("Product tour.mp4"));
    click(*editor, "header/exportMP4");
    const std::optional<QString> panel = x.waitForWindow(QStringLiteral("^Export selected range$"));
    ASSERT_TRUE(panel) << "Export MP4… asked for no file";
    keys(*panel, {QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), target});
    keys(*panel, {QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }, 60000)) << "no MP4 at the chosen place";
    EXPECT_NEAR(vesk::media::Asset::probe(target).duration().seconds(), 2, 0.07);
    // Both sources are heard, each at its level, in the one sound track every player plays.
    EXPECT_EQ(vesk::media::Asset::probe(target).audioTracks().size(), 1u);
    using Samples = vesk::test::SoundTrackSamples;
    const std::vector<float> sound = Samples::read(target, 0);
    for (const double frequency : {440.0, 660.0}) {
        EXPECT_NEAR(Samples::strength(sound, frequency, Samples::sampleRate / 2, 4800), 0.25, 0.03) << frequency << " Hz";
    }
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == original) << "the recording changed";
}

// SIGTERM (logout) while an edit of the open recording cannot be saved (another program rewrote its project)
// and the editor's question about it is up: Vesk ends within seconds without an answer, the other program's
// project stays, and the edit is kept beside the recording for the next start to name. On a loaded machine the
// other program's write lands just after Vesk's own, which Vesk must not take for its own.
TEST_F(RecordingEditorApp, SigtermKeepsAnEditThatCannotBeSavedAndQuits)
{
    const std::optional<QString> editor = openEditor();
    ASSERT_TRUE(editor) << "double-clicking the card opened no recording editor";
    ASSERT_TRUE(waitUntil([&] {
        typeTime(*editor, "endField", QStringLiteral("00:04.000"));
        return waitUntil([&] { return selectionIs(0, 4); }, 1000);
    })) << "the typed end was never applied";

    const QString projectPath = vesk::RecordingProjectStore::projectPath(video);
    QFile file(projectPath);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n");
    file.close();
    const QByteArray foreign = vesk::Files::readUpTo(projectPath, vesk::RecordingProjectStore::maximumBytes);
    typeTime(*editor, "endField", QStringLiteral("00:03.000"));
    click(*editor, "preview/player");
    const QStringList before = visibleWindows();
    keys(*editor, {QStringLiteral("ctrl+w")});
    // The question: a new window of Vesk's, titled "Vesk" (a tool tip has no title).
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& window : visibleWindows()) {
            if (!before.contains(window)
                && x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}).value_or(QString()).trimmed()
                       == QStringLiteral("Vesk")) {
                return true;
            }
        }
        return false;
    }, 60000)) << "closing the editor asked nothing about the edit it could not save";

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk)) << "SIGTERM did not end Vesk";
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
    EXPECT_EQ(vesk::Files::readUpTo(projectPath, vesk::RecordingProjectStore::maximumBytes), foreign);
    const QStringList copies = vesk::RecordingProjectStore::recoveredCopies(video);
    ASSERT_EQ(copies.size(), 1);
    const auto kept = vesk::RecordingEditProject::fromJson(vesk::Json::parseOrdered(
        vesk::Files::readUpTo(copies.first(), vesk::RecordingProjectStore::maximumBytes), QStringLiteral("The copy")));
    ASSERT_TRUE(kept.selection);
    EXPECT_NEAR(kept.selection->end, 3, 0.001);
    const QString notice = QString::fromUtf8(
        vesk::Files::readUpTo(QDir(library).filePath(QStringLiteral("Recovery/.quit-notice")), 4096));
    EXPECT_TRUE(notice.contains(copies.first())) << notice.toStdString();
}
