#include "recording/capture/CameraMovieExport.h"

#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FrameSource.h"
#include "recording/capture/CameraOverlayRenderer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace vesk {

std::optional<CameraMovieExport::Alignment> CameraMovieExport::align(const media::Time& screenDuration,
                                                                     const media::Time& cameraDuration,
                                                                     const media::Time& offset)
{
    const media::Time zero = media::Time::zero();
    Alignment alignment;
    alignment.lead = media::max(zero, offset);
    alignment.skip = media::max(zero, -offset);
    alignment.overlap = media::min(screenDuration - alignment.lead, cameraDuration - alignment.skip);
    if (!(alignment.overlap > zero)) return std::nullopt;
    return alignment;
}

media::Time CameraMovieExport::frameDuration(double nominalFrameRate)
{
    int fps = 30;
    if (std::isfinite(nominalFrameRate) && nominalFrameRate > 0) fps = int(std::clamp(std::round(nominalFrameRate), 15.0, 60.0));
    return media::Time(1, fps);
}

std::optional<media::Time> CameraMovieExport::Schedule::cameraPicture(const media::Time& time) const
{
    const auto after = std::upper_bound(camera.begin(), camera.end(), time,
                                        [](const media::Time& t, const Shown& shown) { return t < shown.at; });
    if (after == camera.begin()) return std::nullopt;
    return std::prev(after)->picture;
}

CameraMovieExport::Schedule CameraMovieExport::schedule(const std::vector<media::Time>& screenPictures, const media::TimeRange& screenRange,
                                                        const std::vector<media::Time>& cameraPictures, const media::TimeRange& cameraRange,
                                                        const Alignment& alignment)
{
    // Camera pictures start on the nearest sixtieth of a second, where the screen's own pictures lie at any of
    // the recorder's rates: players that take a video's rate from its first pictures then give each picture a
    // time of its own.
    const media::Time slot(1, 60);
    const auto onSlot = [](const media::Time& time) { return time.converted(60); };
    Schedule result;
    std::vector<media::Time> screenTimes;
    for (const media::Time& picture : screenPictures) {
        if (screenRange.contains(picture)) screenTimes.push_back(picture - screenRange.start);
    }
    // The clip's stretch that shows, from the picture under way at its start (the frame source's answer there).
    const media::Time from = cameraRange.start + alignment.skip;
    const media::Time until = from + alignment.overlap;
    result.camera.push_back({onSlot(alignment.lead), from});
    for (const media::Time& picture : cameraPictures) {
        if (picture > from && picture < until) result.camera.push_back({onSlot(alignment.lead + (picture - from)), picture});
    }
    const media::Time cameraEnd = alignment.lead + alignment.overlap;
    if (cameraEnd < screenRange.duration) result.camera.push_back({onSlot(cameraEnd), std::nullopt});

    // A camera picture shows from the next screen picture when that follows within a slot: a busy screen and a
    // camera need few more pictures than the screen alone. The last picture lasts a slot at least, so that it
    // keeps a time of its own beside the next part's first once parts are joined.
    result.times = screenTimes;
    for (const Schedule::Shown& shown : result.camera) {
        const auto next = std::lower_bound(screenTimes.begin(), screenTimes.end(), shown.at);
        if (next == screenTimes.end() || *next > shown.at + slot) result.times.push_back(shown.at);
    }
    std::sort(result.times.begin(), result.times.end());
    result.times.erase(std::unique(result.times.begin(), result.times.end()), result.times.end());
    std::erase_if(result.times, [&](const media::Time& time) { return time > media::Time::zero() && screenRange.duration - time < slot; });
    return result;
}

void CameraMovieExport::exportMovie(const Request& request, const std::function<void()>& checkCancelled)
{
    constexpr qint32 hostTimescale = 1000000000;
    const QString& destination = request.destination;
    const CameraOverlayOptions& options = request.options;
    const media::Time screenStart(request.screenStart, hostTimescale);
    const media::Time cameraStart(request.cameraStart, hostTimescale);
    const auto check = [&] {
        if (checkCancelled) checkCancelled();
    };
    check();
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        throw VeskError(QStringLiteral("A file already exists at the camera export destination."));
    }
    const media::Asset screen = media::Asset::probe(request.screenURL);
    const media::Asset camera = media::Asset::probe(request.cameraURL);
    const auto screenTrack = screen.videoTrack();
    const auto cameraTrack = camera.videoTrack();
    if (!screenTrack || !cameraTrack) throw VeskError(QStringLiteral("The camera or screen recording has no video."));

    const media::TimeRange screenRange = screenTrack->range;
    const media::TimeRange cameraRange = cameraTrack->range;
    const media::Time offset = (cameraStart + cameraRange.start) - screenStart;
    const media::Time zero = media::Time::zero();
    if (!offset.isNumeric() || !screenRange.duration.isNumeric() || !cameraRange.start.isNumeric()
        || !cameraRange.duration.isNumeric() || !screenRange.start.isNumeric() || screenRange.duration <= zero
        || cameraRange.duration <= zero) {
        throw VeskError(QStringLiteral("The camera and screen timing could not be read."));
    }
    const auto alignment = align(screenRange.duration, cameraRange.duration, offset);
    if (!alignment) throw VeskError(QStringLiteral("The camera and screen recordings do not overlap."));

    // The screen's picture over its whole range, and only the screen file's sound, each piece kept at its
    // distance from the first screen frame.
    media::Composition composition = media::Composition::empty(screen);
    for (media::Composition::Track& track : composition.tracks()) {
        if (track.kind == media::Asset::Kind::Video) {
            track.segments.push_back({screenRange, zero});
            continue;
        }
        for (const media::Asset::Track& sound : screen.tracks()) {
            if (sound.stream != track.stream) continue;
            const media::TimeRange kept = sound.range.intersection(screenRange);
            if (kept.isValid() && kept.duration > zero) track.segments.push_back({kept, kept.start - screenRange.start});
        }
    }
    composition.setDuration(screenRange.duration);

    // Each output picture starts when a screen picture or a camera picture was taken, so both keep their times
    // as without the camera. Camera pictures are read in output order while the screen is decoded, then drawn
    // over the screen's pictures: only the camera's square is converted, the rest of each screen picture passes
    // as decoded. Only the part of each camera picture that shows is converted, straight to the square's size.
    const CameraOverlayRenderer renderer(screen.uprightSize(), options);
    const QRect cameraArea = renderer.area();
    const Schedule timing = schedule(screen.pictureTimes(check), screenRange, camera.pictureTimes(check), cameraRange, *alignment);
    media::FrameSource cameraFrames(camera);
    if (!cameraArea.isEmpty()) cameraFrames.setFilledSize(renderer.cameraSize());
    std::mutex lock;
    std::map<media::Time, QImage> cameraPictures;
    media::ExportSession::Settings settings;
    settings.range = {zero, screenRange.duration};
    settings.frameTimes = timing.times;
    settings.frameDuration = frameDuration(double(timing.times.size()) / screenRange.duration.seconds());
    settings.preset = QStringLiteral("veryfast");
    settings.crf = 17;
    settings.copySound = true;
    settings.checkCancelled = checkCancelled;
    settings.progress = request.progress;
    settings.prepare = [&](const media::Time& t) {
        const std::optional<media::Time> shown = timing.cameraPicture(t);
        if (cameraArea.isEmpty() || !shown) return;
        QImage picture = cameraFrames.frame(*shown, checkCancelled).image;
        if (picture.isNull()) return;
        std::lock_guard guard(lock);
        cameraPictures[t] = std::move(picture);
    };
    settings.overlayArea = [&](const media::Time& t) {
        std::lock_guard guard(lock);
        return cameraPictures.count(t) ? cameraArea : QRect();
    };
    settings.overlay = [&](QPainter& painter, const media::Time& t) {
        QImage cameraPicture;
        {
            std::lock_guard guard(lock);
            const auto found = cameraPictures.find(t);
            if (found == cameraPictures.end()) return;
            cameraPicture = std::move(found->second);
            cameraPictures.erase(found);
        }
        renderer.draw(painter, std::move(cameraPicture));
    };
    try {
        media::ExportSession::run(composition, destination, settings);
        check();
    } catch (...) {
        QFile::remove(destination);
        throw;
    }
}

} // namespace vesk
