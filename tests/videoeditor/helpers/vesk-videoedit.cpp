// Developer tool over the recording editor's model with the real media engine, built with the tests. Prints
// key=value lines; a refusal prints its sentence and exits 1.
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/media/Asset.h"
#include "platform/media/ManualClock.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/SystemClock.h"
#include "recording/edit/RecordingEditComposition.h"
#include "recording/edit/VideoTimecode.h"
#include "recording/edit/VideoTrimRange.h"
#include "videoeditor/model/MediaPreviewPlayer.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/model/VideoFilmstrip.h"

#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeFilePanels.h"
#include "support/HeldThreadPool.h"
#include "support/MediaFixture.h"

#include "recording/edit/RecordingProjectStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {

using namespace vesk;

// Shared by the functions that print results. The stream is buffered and may write its text as
// late as the end of the program, so lines on stderr can appear before result lines printed
// earlier.
QTextStream out(stdout);

// The exit code 2 tells a wrong command line from a refusal, which ends with 1.
int usage()
{
    QTextStream(stderr) << "usage: vesk-videoedit timecode SECONDS\n"
                           "       vesk-videoedit parse TEXT\n"
                           "       vesk-videoedit range DURATION FRAMERATE START END\n"
                           "       vesk-videoedit frames FILE [COUNT]\n"
                           "       vesk-videoedit open FILE\n"
                           "       vesk-videoedit seekframe FILE T\n"
                           "       vesk-videoedit play FILE --from A --to B [--clips a-b,c-d] [--manual-clock]\n"
                           "       vesk-videoedit run FILE OP...\n"
                           "OP: seek T | start T | end T | fields START END | split | cut | select N | remove | reset |\n"
                           "    restore | undo | redo | canvas KEY=VALUE[,KEY=VALUE...] | touch-source | wait |\n"
                           "    addzoom | gen-zooms | select-zoom N | zoom-scale X | zoom-times START END |\n"
                           "    pointer KEY=VALUE[,KEY=VALUE...] | export-mp4 TARGET | export-gif TARGET EDGE FPS |\n"
                           "    cancel-export | save-for-close\n"
                           "    (T a timecode; N a clip or zoom number from 1; canvas keys enabled, format, background,\n"
                           "    padding, corners, shadow; pointer keys visible, size, smooth, clicks, style; wait lets\n"
                           "    the export under way finish, as the end of the run does; every operation but\n"
                           "    cancel-export first waits for the preview build under way; an\n"
                           "    export starts encoding when the next operation begins, so cancel-export (which waits\n"
                           "    for it to stop) stops it before it wrote anything; seekframe and play print the frame\n"
                           "    indices of fixture videos; play steps a manual clock frame by frame when asked)\n";
    return 2;
}

// 17 significant digits bring back exactly the same double when read again, at the price of values
// such as 0.10000000000000001 for 0.1.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

double numberArgument(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) throw VeskError(QStringLiteral("“%1” is not a number.").arg(text));
    return value;
}

// The count is passed on as given. VideoFilmstrip bounds it, so 0 prints one frame and 40 prints
// sixteen, and a duration it cannot use prints none.
int frames(const QString& path, int count)
{
    const media::Asset asset = media::Asset::probe(path);
    const double duration = asset.duration().seconds();
    out << "duration=" << number(duration) << "\n";
    for (const VideoThumbnail& frame : VideoFilmstrip::frames(asset, duration, count)) {
        out << "frame=" << frame.id << " time=" << number(frame.time) << " size=" << frame.image.width() << "x"
            << frame.image.height() << "\n";
    }
    return 0;
}

// A recording that cannot be loaded is a result here: loaded=false and the message are printed and
// the exit code stays 0. runOperations ends with 1 in the same case.
int open(const QString& path)
{
    VideoEditorModel model(path, std::make_unique<MediaPreviewPlayer>(std::make_shared<media::SystemClock>()));
    // prepare() is a task that ends later; the event loop runs until then, and only afterwards do
    // range, edits and messages describe the loaded recording.
    test::awaitTask(model.prepare());
    out << "loaded=" << (model.range() ? "true" : "false") << "\n";
    out << "message=" << model.message() << "\n";
    out << "hasError=" << (model.hasError() ? "true" : "false") << "\n";
    out << "canvasMessage=" << model.canvasMessage().value_or(QString()) << "\n";
    out << "projectReadFailed=" << (model.projectReadFailed() ? "true" : "false") << "\n";
    out << "pointerReadFailed=" << (model.pointerReadFailed() ? "true" : "false") << "\n";
    out << "cursor=" << (model.pointerTrack() ? "true" : "false") << "\n";
    // Without a range the lines on duration, bounds and dimensions are left out, so a reader of
    // the output must not count on them.
    if (const auto& range = model.range()) {
        out << "duration=" << number(range->duration()) << "\n";
        out << "frameRate=" << number(range->frameRate()) << "\n";
        out << "start=" << VideoTimecode::string(range->start) << "\n";
        out << "end=" << VideoTimecode::string(range->end) << "\n";
        out << "dimensions=" << model.dimensions().width() << "x" << model.dimensions().height() << "\n";
    }
    // Clips are printed as plain seconds at full precision, unlike the bounds above, whose
    // timecodes are rounded to milliseconds.
    if (const auto& edits = model.edits()) {
        for (const RecordingEditSegment& clip : edits->segments)
            out << "clip=" << number(clip.start) << ":" << number(clip.end) << "\n";
    }
    out << "thumbnails=" << model.thumbnails().size() << "\n";
    return 0;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Takes what VideoTimecode can parse and turns its empty result into a refusal that quotes the
// text.
double timeArgument(const QString& text)
{
    const std::optional<double> seconds = VideoTimecode::parse(text);
    if (!seconds) throw VeskError(QStringLiteral("“%1” is not a time.").arg(text));
    return *seconds;
}

// The words are compared exactly, so “On” or “1” is refused and not taken for off.
bool switchArgument(const QString& text)
{
    if (text == QLatin1String("on") || text == QLatin1String("true")) return true;
    if (text == QLatin1String("off") || text == QLatin1String("false")) return false;
    throw VeskError(QStringLiteral("“%1” is neither on nor off.").arg(text));
}

// The model's canvas with the listed settings changed.
RecordingCanvasOptions canvasArgument(RecordingCanvasOptions options, const QString& text)
{
    // “padding=20,shadow=off” changes two settings in turn. They go into a copy, so when a later
    // one is refused the model's canvas has not been touched.
    for (const QString& setting : text.split(QLatin1Char(','))) {
        const QString key = setting.section(QLatin1Char('='), 0, 0);
        // Takes what follows the first equals sign. A setting without one has an empty value,
        // which the number and switch readers refuse.
        const QString value = setting.section(QLatin1Char('='), 1);
        // Format and background match only when their text can be read. An unknown value therefore
        // falls through to the error at the end, the same as an unknown key.
        if (key == QLatin1String("enabled")) options.enabled = switchArgument(value);
        else if (key == QLatin1String("shadow")) options.shadow = switchArgument(value);
        else if (key == QLatin1String("padding")) options.padding = numberArgument(value);
        else if (key == QLatin1String("corners")) options.corners = numberArgument(value);
        else if (key == QLatin1String("format") && recordingCanvasFormatFromText(value))
            options.format = *recordingCanvasFormatFromText(value);
        else if (key == QLatin1String("background") && recordingCanvasBackgroundFromText(value))
            options.background = *recordingCanvasBackgroundFromText(value);
        else throw VeskError(QStringLiteral("“%1” is not a canvas setting.").arg(setting));
    }
    return options;
}

// A later modification date, as when another program rewrites the recording.
void touch(const QString& path)
{
    // The file must be open for its time to be set, and ReadWrite keeps its content. The new time
    // is counted from the file's own and not from now, so it differs even where whole seconds are
    // stored, and a second touch moves it on again.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(5), QFileDevice::FileModificationTime))
        throw VeskError(QStringLiteral("Could not touch %1.").arg(path));
}

// The model's cursor options with the listed settings changed.
RecordingPointerOptions pointerArgument(RecordingPointerOptions options, const QString& text)
{
    // Works like canvasArgument: the options are a copy, and a refused setting throws before the
    // caller hands anything to the model.
    for (const QString& setting : text.split(QLatin1Char(','))) {
        const QString key = setting.section(QLatin1Char('='), 0, 0);
        const QString value = setting.section(QLatin1Char('='), 1);
        if (key == QLatin1String("visible")) options.visible = switchArgument(value);
        else if (key == QLatin1String("smooth")) options.smooth = switchArgument(value);
        else if (key == QLatin1String("clicks")) options.clicks = switchArgument(value);
        else if (key == QLatin1String("size")) options.size = numberArgument(value);
        else if (key == QLatin1String("style") && value == QLatin1String("arrow")) options.style = RecordingPointerOptions::Style::arrow;
        else if (key == QLatin1String("style") && value == QLatin1String("dot")) options.style = RecordingPointerOptions::Style::dot;
        else throw VeskError(QStringLiteral("“%1” is not a cursor setting.").arg(setting));
    }
    return options;
}

// Lets the preview build and the export under way end.
void settle(VideoEditorModel& model)
{
    // The preview comes first, then the export. The loop below sleeps until an event arrives and
    // has no time limit, so it relies on the end of an export being delivered as an event.
    test::awaitTask(model.waitForPreview());
    while (model.exporting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Zooms are numbered from 1: “1” gives index 0, “0” gives −1 and is refused, and a fraction is cut
// off. The result refers into the model's own list, so take what you need from it before the zooms
// change.
const RecordingZoomClip& zoomArgument(const VideoEditorModel& model, const QString& text)
{
    const int index = int(numberArgument(text)) - 1;
    if (index < 0 || index >= model.zooms().clips.size()) throw VeskError(QStringLiteral("There is no zoom %1.").arg(text));
    return model.zooms().clips[index];
}

// Prints what the model holds and then what its project file holds. Lines for range, clips and
// pointer appear only when the model has them.
void printState(const VideoEditorModel& model)
{
    out << "message=" << model.message() << "\n"
        << "hasError=" << flag(model.hasError()) << "\n"
        << "canvasMessage=" << model.canvasMessage().value_or(QString()) << "\n";
    if (const auto& range = model.range())
        out << "range=" << VideoTimecode::string(range->start) << "-" << VideoTimecode::string(range->end) << "\n";
    out << "position=" << VideoTimecode::string(model.position()) << "\n";
    if (const auto& edits = model.edits()) {
        for (const RecordingEditSegment& clip : edits->segments) {
            out << "clip=" << number(clip.start) << ":" << number(clip.end)
                << (clip.id == model.selectedSegment() ? " selected" : "") << "\n";
        }
    }
    out << "canUndo=" << flag(model.canUndo()) << "\n"
        << "canRedo=" << flag(model.canRedo()) << "\n"
        << "projectReadFailed=" << flag(model.projectReadFailed()) << "\n"
        << "sourceHasChanged=" << flag(model.sourceHasChanged()) << "\n"
        << "hasUnsavedEdits=" << flag(model.hasUnsavedEdits()) << "\n"
        << "canvasPreviewFailed=" << flag(model.canvasPreviewFailed()) << "\n"
        << "thumbnails=" << model.thumbnails().size() << "\n"
        << "zoomsEnabled=" << flag(model.zooms().enabled) << "\n";
    for (const RecordingZoomClip& zoom : model.zooms().clips) {
        // Rounded to what the zoom panel can show.
        const auto rounded = [](double value) { return QString::number(value, 'g', 12); };
        // Twelve digits hide the noise of calculated times: 0.1 + 0.2 prints as 0.3, where
        // number() would print 0.30000000000000004.
        out << "zoom=" << rounded(zoom.start) << ":" << rounded(zoom.end) << " scale=" << rounded(zoom.scale)
            << " ramp=" << rounded(zoom.ramp) << " focus=" << zoom.focus.size() << (zoom.automatic ? " automatic" : "")
            << (zoom.id == model.selectedZoomID() ? " selected" : "") << "\n";
    }
    // Pointer options mean something only for a recording whose cursor can be edited, so otherwise
    // the line is left out.
    if (model.hasEditableCursor()) {
        const RecordingPointerOptions& pointer = model.pointerOptions();
        out << "pointer=visible " << flag(pointer.visible) << ", size " << number(pointer.size) << ", smooth "
            << flag(pointer.smooth) << ", clicks " << flag(pointer.clicks) << ", style "
            << (pointer.style == RecordingPointerOptions::Style::arrow ? "arrow" : "dot") << "\n";
    }
    out << "exporting=" << flag(model.exporting()) << "\n"
        << "progress=" << number(model.progress()) << "\n";
    // The project is read back from disk, so these lines tell what was saved and not just what the
    // model remembers. A file that cannot be read becomes text here, because an exception would
    // cut off the state and the exit code of the run.
    try {
        // Asked first, so that a recording without a project prints “none” and does not look like
        // a failed load.
        if (!RecordingProjectStore::rawData(model.path())) {
            out << "project=none\n";
        } else {
            const RecordingEditProject project = RecordingProjectStore::load(model.path());
            out << "project=version " << project.version << ", "
                << (project.edits ? project.edits->segments.size() : 0) << " clips\n";
        }
    } catch (const std::exception& error) {
        out << "project=" << describe(error) << "\n";
    }
}

// Opens the recording, applies the operations in turn and prints the editor's state; each operation is
// followed by the status line it left.
int runOperations(const QString& path, const QStringList& operations)
{
    // Save panels answer with the target an export operation names.
    const auto panels = std::make_shared<test::FakeFilePanels>();
    // The panels are installed before the model exists, and the pointer is kept here so that the
    // export operations can set the next answer.
    Platform::setFilePanels(panels);
    VideoEditorModel model(path, std::make_unique<MediaPreviewPlayer>(std::make_shared<media::SystemClock>()));
    test::awaitTask(model.prepare());
    // Without a range the operations have nothing to work on; the model's sentence is printed and
    // the run fails.
    if (!model.range()) {
        out << model.message() << "\n";
        return 1;
    }
    // An export starts encoding when the next operation begins, so cancel-export always stops it first.
    std::optional<test::HeldThreadPool> held;
    // An export the editor refused (a GIF size or rate outside its menus, for one), or one that failed while
    // it wrote (a full disk), fails the run.
    bool exportRefused = false;
    QObject::connect(&model, &VideoEditorModel::exportingChanged, [&] {
        // Nothing can be judged while an export is under way. Once it is over, an error left in
        // the model marks the run as failed.
        if (model.exporting() || !model.hasError()) return;
        QTextStream(stderr) << "export failed: " << model.message() << "\n";
        exportRefused = true;
    });
    // The index also moves on inside next(), so an operation uses up its own values and the loop
    // goes on with the following operation.
    for (qsizetype i = 0; i < operations.size(); ++i) {
        const QString op = operations[i];
        // Like a user's, every operation comes once the preview shows the previous one.
        if (op != QLatin1String("cancel-export")) {
            // Ending the hold lets an export started by the previous operation begin to encode.
            // cancel-export skips this, or the export could write before it is stopped.
            held.reset();
            test::awaitTask(model.waitForPreview());
        }
        // Takes the following argument as a value. op is a copy, so it still names the operation
        // after the index has moved: “seek” at the very end gives “seek needs a value.”
        auto next = [&] {
            if (++i >= operations.size()) throw VeskError(QStringLiteral("%1 needs a value.").arg(op));
            return operations[i];
        };
        if (op == QLatin1String("seek")) model.seek(timeArgument(next()));
        else if (op == QLatin1String("start")) model.changeStart(timeArgument(next()));
        else if (op == QLatin1String("end")) model.changeEnd(timeArgument(next()));
        else if (op == QLatin1String("fields")) {
            // Both texts go to the model unparsed, as if typed into the fields, and are committed
            // together. A refusal shows in the model's message and the run goes on, while start
            // and end throw here when the text is no time.
            model.setStartText(next());
            model.setEndText(next());
            model.commitFields();
        } else if (op == QLatin1String("split")) model.split();
        else if (op == QLatin1String("cut")) model.cutSelection();
        else if (op == QLatin1String("select")) {
            // The number from 1 becomes an index, and the presence of edits is checked before
            // their size. The error adds the 1 again, so it names the clip as it was typed.
            const int index = int(numberArgument(next())) - 1;
            if (!model.edits() || index < 0 || index >= model.edits()->segments.size())
                throw VeskError(QStringLiteral("There is no clip %1.").arg(index + 1));
            model.selectSegment(model.edits()->segments[index].id);
        } else if (op == QLatin1String("remove")) model.removeSelectedSegment();
        else if (op == QLatin1String("reset")) model.reset();
        else if (op == QLatin1String("restore")) model.restoreOriginalTimeline();
        else if (op == QLatin1String("undo")) model.undoEdit();
        else if (op == QLatin1String("redo")) model.redoEdit();
        else if (op == QLatin1String("canvas")) model.changeCanvas(canvasArgument(model.canvas(), next()));
        else if (op == QLatin1String("touch-source")) touch(path);
        else if (op == QLatin1String("wait")) settle(model);
        else if (op == QLatin1String("addzoom")) model.addZoom();
        else if (op == QLatin1String("gen-zooms")) model.generateZooms();
        else if (op == QLatin1String("select-zoom")) model.selectZoom(zoomArgument(model, next()).id, true);
        else if (op == QLatin1String("zoom-scale")) model.changeZoomScale(numberArgument(next()));
        else if (op == QLatin1String("zoom-times")) {
            // As with fields, the two texts are set first and committed in one step, so the new
            // start is not judged against the old end.
            model.setZoomStartText(next());
            model.setZoomEndText(next());
            model.commitZoomTiming();
        } else if (op == QLatin1String("pointer")) model.changePointer(pointerArgument(model.pointerOptions(), next()));
        else if (op == QLatin1String("export-mp4")) {
            // The hold must stand before chooseExport, which would otherwise let the encoding
            // begin at once. It lasts until the next operation, or until the end of the run.
            held.emplace();
            // A relative target is resolved against the working directory, as for any command-line
            // tool.
            panels->saveLocation = QFileInfo(next()).absoluteFilePath();
            model.chooseExport(RecordingExport::Format::mp4());
        } else if (op == QLatin1String("export-gif")) {
            // The same order as for MP4: hold, answer of the panel, export. The values are taken
            // in separate statements, which fixes their order as TARGET EDGE FPS.
            held.emplace();
            panels->saveLocation = QFileInfo(next()).absoluteFilePath();
            RecordingGIFOptions options;
            // Fractions are cut off here, so 480.9 becomes 480. Whether the size and rate are
            // allowed is left to the editor.
            options.edge = std::int64_t(numberArgument(next()));
            options.fps = std::int64_t(numberArgument(next()));
            model.chooseExport(RecordingExport::Format::gifWith(options));
        } else if (op == QLatin1String("cancel-export")) {
            // The order counts: the export is told to stop while it is still held, then the hold
            // ends so that it can run and notice, and then its end is awaited. Released first, it
            // could already be writing.
            model.cancelExport();
            held.reset();
            settle(model);
        } else if (op == QLatin1String("save-for-close")) {
            out << "saved=" << flag(model.saveForClose()) << "\n";
        } else return usage();
        // Printed for every known operation once its call has returned. An unknown one has left
        // through usage() with exit code 2, without the closing state.
        out << "> " << op << ": " << model.message() << "\n";
        // Catches an export that was refused before it began, when nothing is exporting and the
        // model has an error. The prefix keeps cancel-export out.
        if (op.startsWith(QLatin1String("export-")) && !model.exporting() && model.hasError()) {
            QTextStream(stderr) << op << " refused: " << model.message() << "\n";
            exportRefused = true;
        }
    }
    // An export started by the last operation is still held here; it is let go and awaited, so the
    // printed state is the final one.
    held.reset();
    settle(model);
    printState(model);
    // A failed export changes the exit code only after the state has been printed.
    return exportRefused ? 1 : 0;
}

// The fixture index of the picture the player shows; -1 for a blank one.
int shownIndex(const media::Player& player)
{
    // A null picture has no index to read, so it is told apart by −1, which no frame has.
    return player.currentFrame().isNull() ? -1 : test::MediaFixture::indexOf(player.currentFrame());
}

// Seeks exactly and waits for the seek to complete.
void seekPlayer(media::Player& player, double seconds)
{
    // Three states: empty until the callback has come, then true for a completed seek or false for
    // one that was not. Both a missing answer and false count as failure.
    std::optional<bool> finished;
    player.seek(media::Time::fromSeconds(seconds, 60000), [&finished](bool done) { finished = done; });
    if (!test::eventually([&] { return finished.has_value(); }) || !*finished)
        throw VeskError(QStringLiteral("The seek to %1 s did not finish.").arg(seconds));
}

// Shows a single picture without playing. The manual clock is not advanced, so the printed time is
// where the seek left the player.
int seekFrame(const QString& path, double seconds)
{
    media::Player player(std::make_shared<media::ManualClock>());
    player.replaceCurrentItem(std::make_shared<media::PlayerItem>(path));
    seekPlayer(player, seconds);
    out << "frame=" << shownIndex(player) << "\n"
        << "time=" << number(player.currentTime().seconds()) << "\n";
    return 0;
}

// Kept clips "a-b,c-d" of the recording, in source seconds.
RecordingEdits clipsArgument(const media::Asset& asset, double frameRate, const QString& text)
{
    QList<RecordingEditSegment> clips;
    for (const QString& clip : text.split(QLatin1Char(','))) {
        // Exactly one hyphen is allowed, so “1-2” is a clip while “-1-2” is refused: the sign of a
        // negative number could not be told from the separator.
        if (clip.count(QLatin1Char('-')) != 1) throw VeskError(QStringLiteral("“%1” is not a clip.").arg(clip));
        clips.append({QUuid::createUuid(), numberArgument(clip.section(QLatin1Char('-'), 0, 0)),
                      numberArgument(clip.section(QLatin1Char('-'), 1))});
    }
    const RecordingEdits edits(asset.duration().seconds(), frameRate, clips);
    // The clips are still as typed up to here; they are validated before a composition is built
    // from them.
    edits.validate();
    return edits;
}

// Plays [from, to) of the recording, or of its kept clips, and prints every picture shown from the seek on.
int play(const QString& path, const QStringList& options)
{
    // Empty means not given, so that an explicit 0 is accepted as a time.
    std::optional<double> from;
    std::optional<double> to;
    QString clips;
    bool manual = false;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString& option = options[i];
        // The one option without a value, so it is handled before the check that another argument
        // follows.
        if (option == QLatin1String("--manual-clock")) {
            manual = true;
            continue;
        }
        if (i + 1 >= options.size()) throw VeskError(QStringLiteral("%1 needs a value.").arg(option));
        const QString value = options[++i];
        if (option == QLatin1String("--from")) from = numberArgument(value);
        else if (option == QLatin1String("--to")) to = numberArgument(value);
        else if (option == QLatin1String("--clips")) clips = value;
        else throw VeskError(QStringLiteral("“%1” is not an option of play.").arg(option));
    }
    if (!from || !to) throw VeskError(QStringLiteral("play needs --from and --to."));

    const media::Asset asset = media::Asset::probe(path);
    const std::optional<media::Asset::Track> track = asset.videoTrack();
    if (!track) throw VeskError(VideoEditorModel::noVideoTrackSentence());
    // The rate passes through single precision: 30 stays 30, while 30000/1001 becomes the nearest
    // float. The clips and the clock step both use this value.
    const double frameRate = double(float(track->nominalFrameRate));
    // Created in either case but given to the player only with --manual-clock. The typed pointer
    // is kept because the loop below has to advance it.
    auto clock = std::make_shared<media::ManualClock>();
    media::Player player(manual ? std::shared_ptr<media::PlaybackClock>(clock)
                                : std::shared_ptr<media::PlaybackClock>(std::make_shared<media::SystemClock>()));
    // With clips the player gets a composition made from them, so --from and --to are times on
    // that item and not in the file.
    auto item = clips.isEmpty() ? std::make_shared<media::PlayerItem>(path)
                                : std::make_shared<media::PlayerItem>(
                                      RecordingEditComposition::make(asset, clipsArgument(asset, frameRate, clips)));
    // Playback stops by itself at this time, which is what ends the loop below before the
    // recording is over.
    item->setForwardPlaybackEndTime(media::Time::fromSeconds(*to, 60000));
    player.replaceCurrentItem(item);
    int ends = 0;
    QObject::connect(&player, &media::Player::playedToEnd, [&ends] { ++ends; });
    seekPlayer(player, *from);
    // The picture of the seek is noted by hand, and frameChanged is connected only afterwards.
    // Connected earlier, it could list that picture twice.
    std::vector<int> shown{shownIndex(player)};
    QObject::connect(&player, &media::Player::frameChanged, [&] { shown.push_back(shownIndex(player)); });
    player.play();
    // One frame per step, 1/30 s at 30 frames per second, so a manual clock does not jump over
    // pictures.
    const media::Time step = media::Time::fromSeconds(1 / frameRate, 60000);
    while (player.rate() > 0) {
        // Counted before the clock moves, because the new picture may arrive during advance();
        // counted afterwards, it would be missed and the wait would run out.
        const size_t before = shown.size();
        if (manual) clock->advance(step);
        // The last step may bring no new picture, so a rate of 0 ends the wait too. If neither
        // comes in time, the command is refused.
        if (!test::eventually([&] { return shown.size() > before || player.rate() == 0; }))
            throw VeskError(QStringLiteral("Playback stalled."));
    }
    // Nothing more happens once the end was reached.
    if (manual) clock->advance(media::Time(1, 1));
    // Lets signals still in the queue arrive, so an end reported twice would show as ends=2.
    QCoreApplication::processEvents();
    for (const int index : shown) out << "frame=" << index << "\n";
    out << "ends=" << ends << "\n"
        << "time=" << number(player.currentTime().seconds()) << "\n";
    return 0;
}

// Picks the command by its name and number of arguments. A wrong number matches no branch and ends
// in the usage text, as does an empty command line, for which value(0) gives an empty string.
int run(const QStringList& arguments)
{
    const QString command = arguments.value(0);
    if (command == QLatin1String("timecode") && arguments.size() == 2) {
        out << "text=" << VideoTimecode::string(numberArgument(arguments[1])) << "\n";
        return 0;
    }
    if (command == QLatin1String("parse") && arguments.size() == 2) {
        // Text that is no time is an answer here and not an error: it prints “refused” and exits
        // with 0.
        const std::optional<double> seconds = VideoTimecode::parse(arguments[1]);
        out << "seconds=" << (seconds ? number(*seconds) : QStringLiteral("refused")) << "\n";
        return 0;
    }
    if (command == QLatin1String("range") && arguments.size() == 5) {
        VideoTrimRange range(numberArgument(arguments[1]), numberArgument(arguments[2]));
        // The range is printed whether or not the texts were accepted, so a refusal also shows
        // which bounds the range holds afterwards.
        const bool accepted = range.setTextRange(arguments[3], arguments[4]);
        out << "accepted=" << (accepted ? "true" : "false") << "\n"
            << "frameRate=" << number(range.frameRate()) << "\n"
            << "start=" << number(range.start) << "\n"
            << "end=" << number(range.end) << "\n";
        return 0;
    }
    if (command == QLatin1String("frames") && (arguments.size() == 2 || arguments.size() == 3))
        return frames(arguments[1], arguments.size() == 3 ? int(numberArgument(arguments[2])) : VideoEditorModel::thumbnailCount);
    if (command == QLatin1String("open") && arguments.size() == 2) return open(arguments[1]);
    if (command == QLatin1String("seekframe") && arguments.size() == 3) return seekFrame(arguments[1], numberArgument(arguments[2]));
    // Options are checked in play itself, so a missing --from or --to gets its own sentence
    // instead of the usage text.
    if (command == QLatin1String("play") && arguments.size() >= 2) return play(arguments[1], arguments.mid(2));
    // With no operations the recording is loaded and its state printed.
    if (command == QLatin1String("run") && arguments.size() >= 2) return runOperations(arguments[1], arguments.mid(2));
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    // The application must exist before any command runs, because waiting for tasks, seeks and
    // exports needs its event loop. Players and models live inside run() and are gone before it
    // ends.
    QCoreApplication application(argc, argv);
    try {
        return run(application.arguments().mid(1));
    } catch (const std::exception& error) {
        // The sentence of a refusal goes to stdout among the result lines, so a script tells the
        // two apart by the exit code.
        out << describe(error) << "\n";
        return 1;
    }
}
