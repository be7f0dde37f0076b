#include "recording/capture/CameraMovieExport.h"

#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FrameSource.h"
#include "recording/capture/CameraOverlayRenderer.h"

#include <QFile>
#include <QFileInfo>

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

    // Camera pictures are read in output order while the screen is decoded, then drawn over the screen's
    // pictures: only the camera's square is converted, the rest of each screen picture passes as decoded.
    // Only the part of each camera picture that shows is converted, straight to the square's size.
    const CameraOverlayRenderer renderer(screen.uprightSize(), options);
    media::FrameSource cameraFrames(camera);
    if (!renderer.area().isEmpty()) cameraFrames.setFilledSize(renderer.cameraSize());
    std::mutex lock;
    std::map<media::Time, QImage> cameraPictures;
    const media::Time cameraEnd = alignment->lead + alignment->overlap;
    const QRect cameraArea = renderer.area();
    media::ExportSession::Settings settings;
    settings.range = {zero, screenRange.duration};
    settings.frameDuration = frameDuration(screenTrack->nominalFrameRate);
    settings.preset = QStringLiteral("veryfast");
    settings.crf = 17;
    settings.copySound = true;
    settings.checkCancelled = checkCancelled;
    settings.progress = request.progress;
    settings.prepare = [&](const media::Time& t) {
        if (cameraArea.isEmpty() || t < alignment->lead || t >= cameraEnd) return;
        QImage picture = cameraFrames.frame(cameraRange.start + alignment->skip + (t - alignment->lead), checkCancelled).image;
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
