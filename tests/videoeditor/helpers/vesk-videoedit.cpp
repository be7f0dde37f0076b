// Developer tool over the recording editor's model with the real media engine, built with the tests. Prints
// key=value lines; a refusal prints its sentence and exits 1.
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/SystemClock.h"
#include "videoeditor/model/MediaPreviewPlayer.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/model/VideoFilmstrip.h"
#include "videoeditor/model/VideoTimecode.h"
#include "videoeditor/model/VideoTrimRange.h"

#include "support/AwaitTask.h"

#include "recording/edit/RecordingProjectStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {

using namespace vesk;

QTextStream out(stdout);

int usage()
{
    QTextStream(stderr) << "usage: vesk-videoedit timecode SECONDS\n"
                           "       vesk-videoedit parse TEXT\n"
                           "       vesk-videoedit range DURATION FRAMERATE START END\n"
                           "       vesk-videoedit frames FILE [COUNT]\n"
                           "       vesk-videoedit open FILE\n"
                           "       vesk-videoedit run FILE OP...\n"
                           "OP: seek T | start T | end T | fields START END | split | cut | select N | remove | reset |\n"
                           "    restore | undo | redo | canvas KEY=VALUE[,KEY=VALUE...] | touch-source | wait\n"
                           "    (T a timecode; N a clip number from 1; canvas keys enabled, format, background,\n"
                           "    padding, corners, shadow; wait lets the preview build under way finish)\n";
    return 2;
}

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

int open(const QString& path)
{
    VideoEditorModel model(path, std::make_unique<MediaPreviewPlayer>(std::make_shared<media::SystemClock>()));
    test::awaitTask(model.prepare());
    out << "loaded=" << (model.range() ? "true" : "false") << "\n";
    out << "message=" << model.message() << "\n";
    out << "hasError=" << (model.hasError() ? "true" : "false") << "\n";
    out << "canvasMessage=" << model.canvasMessage().value_or(QString()) << "\n";
    out << "projectReadFailed=" << (model.projectReadFailed() ? "true" : "false") << "\n";
    out << "pointerReadFailed=" << (model.pointerReadFailed() ? "true" : "false") << "\n";
    out << "cursor=" << (model.pointerTrack() ? "true" : "false") << "\n";
    if (const auto& range = model.range()) {
        out << "duration=" << number(range->duration()) << "\n";
        out << "frameRate=" << number(range->frameRate()) << "\n";
        out << "start=" << VideoTimecode::string(range->start) << "\n";
        out << "end=" << VideoTimecode::string(range->end) << "\n";
        out << "dimensions=" << model.dimensions().width() << "x" << model.dimensions().height() << "\n";
    }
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

double timeArgument(const QString& text)
{
    const std::optional<double> seconds = VideoTimecode::parse(text);
    if (!seconds) throw VeskError(QStringLiteral("“%1” is not a time.").arg(text));
    return *seconds;
}

bool switchArgument(const QString& text)
{
    if (text == QLatin1String("on") || text == QLatin1String("true")) return true;
    if (text == QLatin1String("off") || text == QLatin1String("false")) return false;
    throw VeskError(QStringLiteral("“%1” is neither on nor off.").arg(text));
}

// The model's canvas with the listed settings changed.
RecordingCanvasOptions canvasArgument(RecordingCanvasOptions options, const QString& text)
{
    for (const QString& setting : text.split(QLatin1Char(','))) {
        const QString key = setting.section(QLatin1Char('='), 0, 0);
        const QString value = setting.section(QLatin1Char('='), 1);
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
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(5), QFileDevice::FileModificationTime))
        throw VeskError(QStringLiteral("Could not touch %1.").arg(path));
}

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
        << "thumbnails=" << model.thumbnails().size() << "\n";
    try {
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
    VideoEditorModel model(path, std::make_unique<MediaPreviewPlayer>(std::make_shared<media::SystemClock>()));
    test::awaitTask(model.prepare());
    if (!model.range()) {
        out << model.message() << "\n";
        return 1;
    }
    for (qsizetype i = 0; i < operations.size(); ++i) {
        const QString op = operations[i];
        auto next = [&] {
            if (++i >= operations.size()) throw VeskError(QStringLiteral("%1 needs a value.").arg(op));
            return operations[i];
        };
        if (op == QLatin1String("seek")) model.seek(timeArgument(next()));
        else if (op == QLatin1String("start")) model.changeStart(timeArgument(next()));
        else if (op == QLatin1String("end")) model.changeEnd(timeArgument(next()));
        else if (op == QLatin1String("fields")) {
            model.setStartText(next());
            model.setEndText(next());
            model.commitFields();
        } else if (op == QLatin1String("split")) model.split();
        else if (op == QLatin1String("cut")) model.cutSelection();
        else if (op == QLatin1String("select")) {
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
        else if (op == QLatin1String("wait")) test::awaitTask(model.waitForPreview());
        else return usage();
        out << "> " << op << ": " << model.message() << "\n";
    }
    printState(model);
    return 0;
}

int run(const QStringList& arguments)
{
    const QString command = arguments.value(0);
    if (command == QLatin1String("timecode") && arguments.size() == 2) {
        out << "text=" << VideoTimecode::string(numberArgument(arguments[1])) << "\n";
        return 0;
    }
    if (command == QLatin1String("parse") && arguments.size() == 2) {
        const std::optional<double> seconds = VideoTimecode::parse(arguments[1]);
        out << "seconds=" << (seconds ? number(*seconds) : QStringLiteral("refused")) << "\n";
        return 0;
    }
    if (command == QLatin1String("range") && arguments.size() == 5) {
        VideoTrimRange range(numberArgument(arguments[1]), numberArgument(arguments[2]));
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
    if (command == QLatin1String("run") && arguments.size() >= 2) return runOperations(arguments[1], arguments.mid(2));
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    try {
        return run(application.arguments().mid(1));
    } catch (const std::exception& error) {
        out << describe(error) << "\n";
        return 1;
    }
}
