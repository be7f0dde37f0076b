/*
 * Writes a time range of a composition to a movie file, with pictures and sound going into one
 * writer side by side. The calling thread owns the order of things: it feeds sound in windows,
 * starts at most one decode ahead, queues drawings on other threads and writes the finished
 * pictures in time order. Each picture passes from the decode step to the draw step to the writer,
 * either as a stored decoder frame or as a QImage. Times are composition times until they reach
 * the writer, where the start of the range is subtracted so that the movie begins at zero.
 */
#include "platform/media/ExportSession.h"

#include "platform/PlatformError.h"
#include "platform/media/AudioMix.h"
#include "platform/media/Av.h"
#include "platform/media/FrameSource.h"
#include "platform/media/SoundPackets.h"
#include "platform/media/SoundReader.h"
#include "platform/media/VideoCanvas.h"
#include "platform/media/VideoWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QFuture>
#include <QPainter>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

namespace vesk::media {

namespace {

constexpr int exportSampleRate = SoundReader::sampleRate;


} // namespace

void ExportSession::run(const Composition& composition, const QString& target, const Settings& settings)
{
    const Asset& asset = composition.asset();
    const auto video = asset.videoTrack();
    if (!video) throw PlatformError(QStringLiteral("This file has no video track."));
    const TimeRange range = settings.range.isValid() ? settings.range : TimeRange{Time::zero(), composition.duration()};
    const double rate = video->nominalFrameRate > 0 ? std::min(video->nominalFrameRate, 240.0) : 30;
    // Without a usable frame duration the step comes from the nominal rate in units of 1/60000 s:
    // 25 pictures a second give 2400 units, 30 give 2000.
    const Time step = settings.frameDuration.isNumeric() && settings.frameDuration > Time::zero()
                          ? settings.frameDuration
                          : Time::fromSeconds(1 / rate, 60000);
    const QSize upright = asset.uprightSize();
    const QSize renderSize = settings.renderSize.isEmpty() ? upright : settings.renderSize;

    // Sound and pictures go in together, a window of the range at a time, so the movie is interleaved
    // and little is held in memory.
    struct Sound {
        // Points into the composition's own track list, so the composition must stay unchanged for
        // the whole run.
        const Composition::Track* track;
        // Exactly one of `reader` and `packets` is set; which one decides whether the track is
        // encoded again or copied.
        std::unique_ptr<SoundReader> reader;
        std::unique_ptr<SoundPackets> packets;
        bool any = false;
    };
    // An entry's index is also its audio track number in the writer. The list stays empty when the
    // sound is mixed, and the mix then uses track 0.
    std::vector<Sound> sounds;
    bool copied = false;
    // The mix is read as the composition's timeline runs, from the range's start.
    std::optional<AudioMix> mix;
    const bool anySound = std::any_of(composition.tracks().begin(), composition.tracks().end(),
                                      [](const Composition::Track& track) { return track.kind == Asset::Kind::Audio; });
    if (settings.mixSound && anySound) {
        mix.emplace(composition);
        mix->seek(range.start);
    }
    for (const Composition::Track& track : composition.tracks()) {
        if (track.kind != Asset::Kind::Audio || mix) continue;
        // Copied where it has sound to copy; else encoded, so that it gets its moment of silence.
        const bool heard = std::any_of(track.segments.begin(), track.segments.end(), [&](const Composition::Segment& segment) {
            return !TimeRange{segment.at, segment.source.duration}.intersection(range).isEmpty();
        });
        if (settings.copySound && heard) {
            sounds.push_back({&track, nullptr, std::make_unique<SoundPackets>(asset.path(), track.stream)});
            copied = true;
        } else {
            sounds.push_back({&track, std::make_unique<SoundReader>(asset.path(), track.stream), nullptr});
        }
    }

    VideoWriter::Settings output;
    output.size = renderSize;
    output.frameRate = 1 / step.seconds();
    output.crf = settings.crf;
    output.preset = settings.preset;
    output.forSharing = settings.forSharing;
    output.fileMode = settings.fileMode;
    output.audioTracks = mix ? 1 : int(sounds.size());
    output.sampleRate = exportSampleRate;
    for (const Sound& sound : sounds) {
        // Either no sources are given at all, or one for each track, null for an encoded one, so
        // that the positions keep matching the track numbers.
        if (copied) output.audioSources.push_back(sound.packets ? sound.packets->stream() : nullptr);
    }
    VideoWriter writer(target, output);
    const auto addSound = [&](const TimeRange& window) {
        if (mix) {
            const auto deliver = [&](const Time& time, std::span<const float> samples) { writer.addAudio(0, time - range.start, samples); };
            mix->readUntil(window.end(), deliver);
            return;
        }
        for (size_t index = 0; index < sounds.size(); ++index) {
            Sound& sound = sounds[index];
            for (const Composition::Segment& segment : sound.track->segments) {
                const TimeRange shown = TimeRange{segment.at, segment.source.duration}.intersection(window);
                if (!shown.isValid() || shown.isEmpty()) continue;
                // What turns a composition time into a source time. A segment at 10 s that plays
                // its source from 4 s gives -6 s: the window from 12 to 14 s reads the source from
                // 6 to 8 s, and a sample at 7 s goes back to 13 s, less the range's start.
                const Time toSource = segment.source.start - segment.at;
                if (sound.packets) {
                    const auto copy = [&](AVPacket* packet) {
                        // The same shift as for decoded samples below, given as one offset because
                        // the packet carries its own source time.
                        writer.addAudioPacket(int(index), packet, Time::zero() - toSource - range.start);
                        sound.any = true;
                    };
                    sound.packets->read(TimeRange{shown.start + toSource, shown.duration}, copy, settings.checkCancelled);
                    continue;
                }
                const auto deliver = [&](const Time& time, std::span<const float> samples) {
                    writer.addAudio(int(index), time - toSource - range.start, samples);
                    sound.any = true;
                };
                sound.reader->read(TimeRange{shown.start + toSource, shown.duration}, deliver, settings.checkCancelled);
            }
        }
    };

    // A compositor gets the source at its full upright size and does its own scaling; otherwise
    // frames are reduced to the output size while they are converted.
    FrameSource frames(asset, settings.compositor ? QSize() : renderSize);
    const Time end = range.end();
    std::vector<Time> times;
    if (settings.frameTimes.empty()) {
        for (Time t = range.start; t < end; t += step) times.push_back(t);
    } else if (range.start < end) {
        times.push_back(range.start);
        for (const Time& t : settings.frameTimes) {
            // Comparing with the last time taken drops duplicates, times out of order and those at
            // or before the range's start, so `times` strictly increases.
            if (t > times.back() && t < end) times.push_back(t);
        }
    }
    const qint64 count = qint64(times.size());
    const Time window(2, 1);
    Time soundUntil = range.start;
    qint64 written = 0;
    const auto write = [&](const VideoWriter::Picture& picture, const Time& t) {
        writer.addFrame(picture, t - range.start);
        ++written;
        // `count` is at least 1 here, since a picture is being written, and the last picture
        // reports exactly 1.
        if (settings.progress) settings.progress(double(written) / double(count));
    };
    // The next picture is decoded on another thread while this one is handed on, and pictures are drawn and
    // converted for the encoder on other threads, a few at a time, while later ones are decoded and earlier
    // ones encoded; they are written in order. The source is used by one thread at a time; a way out waits
    // for the work still under way. Pictures stored as the encoder takes them skip the conversion to a
    // picture and back: as they are without a compositor, framed on the canvas with one.
    const QTransform& turn = video->transform;
    // Only the turning and scaling part of the matrix counts; a translation alone leaves the
    // pictures upright.
    const bool turned = !(turn.m11() == 1 && turn.m22() == 1 && turn.m12() == 0 && turn.m21() == 0);
    std::optional<VideoCanvas> canvas;
    if (settings.canvas && !turned && writer.encodedSize() == renderSize) {
        canvas.emplace(writer, settings.canvas->background, settings.canvas->content, settings.canvas->shows);
    }
    // With a compositor, stored frames are of use only to the canvas; without one, they can go to
    // the writer directly.
    const bool passable = !turned && (!settings.compositor || canvas);
    struct Decoded {
        QImage picture;
        std::shared_ptr<const AVFrame> stored;
        std::exception_ptr error;
    };
    const auto decode = [&frames, &composition, &settings, &writer, &canvas, passable](const Time& t) {
        return QtConcurrent::run([&frames, &composition, &settings, &writer, &canvas, passable, t]() -> Decoded {
            try {
                const auto source = composition.sourceTime(t);
                // A time that no source time answers shows the source's picture at zero.
                const Time at = source ? *source : Time::zero();
                Decoded decoded;
                if (passable) decoded.stored = frames.decoded(at);
                const AVFrame* stored = decoded.stored.get();
                if (!(canvas ? VideoCanvas::takes(stored) : writer.takesAsItIs(stored))) {
                    decoded.stored.reset();
                    // The decoder already stands at this time from the call above, so falling back
                    // costs a conversion rather than a second decode.
                    decoded.picture = frames.frame(at).image;
                }
                if (settings.prepare) settings.prepare(t);
                return decoded;
            } catch (...) {
                // Errors travel as values and are thrown again on the calling thread, so waiting
                // for a task never throws.
                return {{}, {}, std::current_exception()};
            }
        });
    };
    struct Drawn {
        VideoWriter::Picture picture;
        std::exception_ptr error;
    };
    const auto draw = [&writer, &settings, &canvas](const Decoded& decoded, const Time& t) -> Drawn {
        try {
            // A stored frame alongside a compositor means that there is a canvas, which then draws
            // in the compositor's place.
            if (settings.compositor && !decoded.stored) return {writer.convert(settings.compositor(decoded.picture, t)), nullptr};
            const QRect area = settings.overlayArea ? settings.overlayArea(t) : QRect();
            const auto overlay = [&settings, &t](QPainter& painter) { settings.overlay(painter, t); };
            if (decoded.stored && canvas) {
                const QRectF window = settings.canvas->window ? settings.canvas->window(t) : QRectF();
                return {canvas->compose(decoded.stored.get(), window, area, overlay), nullptr};
            }
            if (decoded.stored) return {writer.convert(decoded.stored.get(), area, overlay), nullptr};
            // This copy shares its pixels with the picture the frame source remembers; painting on
            // it detaches it first, so that one stays unpainted.
            QImage picture = decoded.picture;
            if (!area.isEmpty()) {
                QPainter painter(&picture);
                overlay(painter);
            }
            return {writer.convert(picture), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    };
    struct Drawing {
        Time time;
        QFuture<Drawn> picture;
    };
    std::optional<QFuture<Decoded>> ahead;
    std::deque<Drawing> drawing;
    // Declared after everything the tasks refer to, so it runs first on the way out. Dropping a
    // QFuture does not wait for its task, which could otherwise go on using a destroyed writer,
    // canvas or frame source.
    const auto settle = qScopeGuard([&] {
        if (ahead) ahead->waitForFinished();
        for (Drawing& pending : drawing) pending.picture.waitForFinished();
    });
    // Bounds how many pictures are held at once, from 2 to 6 by the number of cores.
    const size_t depth = size_t(std::clamp(QThread::idealThreadCount(), 2, 6));
    const auto writeFirstDrawn = [&] {
        // Waits for the oldest drawing even when later ones are done, which keeps the pictures in
        // time order.
        const Drawn drawn = drawing.front().picture.result();
        const Time t = drawing.front().time;
        drawing.pop_front();
        if (drawn.error) std::rethrow_exception(drawn.error);
        write(drawn.picture, t);
    };
    if (!times.empty()) ahead = decode(times.front());
    for (size_t index = 0; index < times.size(); ++index) {
        const Time& t = times[index];
        if (settings.checkCancelled) settings.checkCancelled();
        // Sound goes in before the pictures of its window: the first picture brings the first 2 s.
        // After a gap between pictures several windows follow at once: with sound up to 2 s from
        // the start, a picture at 7 s adds three. It ends because `t` lies before `end`.
        while (t >= soundUntil) {
            const Time next = min(end, soundUntil + window);
            addSound(TimeRange::fromStartEnd(soundUntil, next));
            soundUntil = next;
        }
        Decoded decoded = ahead->result();
        ahead.reset();
        if (decoded.error) std::rethrow_exception(decoded.error);
        // Started only after the previous result was taken, so a single task uses the frame source
        // at a time, and `prepare` runs in time order.
        if (index + 1 < times.size()) ahead = decode(times[index + 1]);
        drawing.push_back({t, QtConcurrent::run(draw, std::move(decoded), t)});
        if (drawing.size() >= depth) writeFirstDrawn();
    }
    while (!drawing.empty()) writeFirstDrawn();
    // Sound beyond the last picture's window, as when given frame times stop early: with a last
    // picture at 3 s of 10, the part from 4 to 10 s is added here.
    if (soundUntil < end) addSound(TimeRange::fromStartEnd(soundUntil, end));
    for (size_t i = 0; i < sounds.size(); ++i) {
        // A track with no sound in the range stays a track: a moment of silence at its start.
        if (!sounds[i].any && sounds[i].reader) writer.addAudio(int(i), Time::zero(), std::vector<float>(2 * 1024, 0.0f));
    }
    if (settings.checkCancelled) settings.checkCancelled();
    writer.finish(range.duration);
}

} // namespace vesk::media
