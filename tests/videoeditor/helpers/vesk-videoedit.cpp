// Developer tool over the recording editor's model with the real media engine, built with the tests. Prints
// key=value lines; a refusal prints its sentence and exits 1.
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/model/VideoFilmstrip.h"
#include "videoeditor/model/VideoTimecode.h"
#include "videoeditor/model/VideoTrimRange.h"

#include "support/AwaitTask.h"

#include <QCoreApplication>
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
                           "       vesk-videoedit open FILE\n";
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
    VideoEditorModel model(path, nullptr);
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
