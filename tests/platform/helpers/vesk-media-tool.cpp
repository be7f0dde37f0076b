// Developer tool over the media engine, built with the tests: probes, reads frames, joins and exports
// kept clips of real files. Prints the sentence of a refusal and exits 1.
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FrameSource.h"
#include "platform/media/Joiner.h"
#include "recording/edit/RecordingEditComposition.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <QUuid>

#include <cmath>

namespace {

using namespace vesk;

// Shared by the commands for their results; main also prints refusals here, while the usage text
// goes to standard error. The stream is buffered and flushes when it is destroyed at exit.
QTextStream out(stdout);

// Returns 2 so that callers can hand it straight back as the exit code, distinct from the 1 that
// main gives for a thrown error.
int usage()
{
    QTextStream(stderr) << "usage: vesk-media-tool probe FILE\n"
                           "       vesk-media-tool frame FILE SECONDS OUT.png\n"
                           "       vesk-media-tool join OUT IN...\n"
                           "       vesk-media-tool compose-export --source FILE --clips START:END[,START:END...] --target OUT\n";
    return 2;
}

double seconds(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) throw VeskError(QStringLiteral("“%1” is not a time in seconds.").arg(text));
    return value;
}

int probe(const QString& path)
{
    const media::Asset asset = media::Asset::probe(path);
    // Seventeen significant digits are enough to read the same double back, so a caller can
    // compare times without rounding loss.
    out << "duration=" << QString::number(asset.duration().seconds(), 'g', 17) << "\n";
    if (const auto video = asset.videoTrack()) {
        out << "size=" << video->naturalSize.width() << "x" << video->naturalSize.height() << "\n";
        out << "upright=" << asset.uprightSize().width() << "x" << asset.uprightSize().height() << "\n";
        out << "rate=" << video->nominalFrameRate << "\n";
    }
    out << "audio=" << asset.audioTracks().size() << "\n";
    for (const media::Asset::Track& track : asset.tracks()) {
        out << "track=" << (track.kind == media::Asset::Kind::Video ? "video" : "audio") << " start="
            << QString::number(track.range.start.seconds(), 'g', 17) << " end=" << QString::number(track.range.end().seconds(), 'g', 17)
            << "\n";
    }
    return 0;
}

int frame(const QString& path, const QString& time, const QString& target)
{
    media::FrameSource source(media::Asset::probe(path));
    const auto shown = source.frame(media::Time::fromSeconds(seconds(time), 60000));
    if (!shown.image.save(target, "PNG")) throw VeskError(QStringLiteral("Could not write %1.").arg(target));
    // This is the time that came back with the frame, not the one that was asked for.
    out << "time=" << QString::number(shown.time.seconds(), 'g', 17) << "\n";
    out << "size=" << shown.image.width() << "x" << shown.image.height() << "\n";
    return 0;
}

int composeExport(const QStringList& arguments)
{
    QString source, clips, target;
    // Reads name and value in pairs; an option given twice keeps its last value. With three
    // arguments only the first pair is read here, and the odd count is turned away below.
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--source")) source = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--clips")) clips = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--target")) target = arguments[i + 1];
        else return usage();
    }
    if (source.isEmpty() || clips.isEmpty() || target.isEmpty() || arguments.size() % 2 != 0) return usage();
    const media::Asset asset = media::Asset::probe(source);
    const auto video = asset.videoTrack();
    // A file without a video track falls back to a rate of 30.
    RecordingEdits edits(asset.duration().seconds(), video ? video->nominalFrameRate : 30);
    // "0:1.5,4:6" adds the segments 0 to 1.5 and 4 to 6, in the order given. A malformed clip
    // returns or throws before the export starts.
    for (const QString& clip : clips.split(QLatin1Char(','))) {
        const QStringList ends = clip.split(QLatin1Char(':'));
        if (ends.size() != 2) return usage();
        edits.segments.push_back({QUuid::createUuid(), seconds(ends[0]), seconds(ends[1])});
    }
    const media::Composition composition = RecordingEditComposition::make(asset, edits);
    media::ExportSession::Settings settings;
    settings.preset = QStringLiteral("veryfast");
    media::ExportSession::run(composition, target, settings);
    // The length is taken from the composition, not measured on the exported file.
    out << "duration=" << QString::number(composition.duration().seconds(), 'g', 17) << "\n";
    return 0;
}

// Expects the arguments without the program name, so the counts include the command itself: join
// needs three, for the command, the output and at least one input. compose-export gets the rest
// from index 1 on, so that its pairs start at zero.
int run(const QStringList& arguments)
{
    if (arguments.isEmpty()) return usage();
    const QString command = arguments.front();
    if (command == QLatin1String("probe") && arguments.size() == 2) return probe(arguments[1]);
    if (command == QLatin1String("frame") && arguments.size() == 4) return frame(arguments[1], arguments[2], arguments[3]);
    if (command == QLatin1String("join") && arguments.size() >= 3) {
        media::Joiner::join(arguments.mid(2), arguments[1]);
        return 0;
    }
    if (command == QLatin1String("compose-export")) return composeExport(arguments.mid(1));
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    try {
        // Exit codes are 0 for success, 1 for a thrown error and 2 for wrong usage.
        return run(application.arguments().mid(1));
    } catch (const std::exception& error) {
        out << describe(error) << "\n";
        return 1;
    }
}
