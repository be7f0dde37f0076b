/*
 * Picks evenly spaced times, maps them through a composition to source times and decodes one small
 * image for each. The asset form wraps the asset in a whole composition, so both forms share one
 * path, and no state is kept between calls.
 */
#include "videoeditor/model/VideoFilmstrip.h"

#include "platform/media/FrameSource.h"

#include <algorithm>
#include <cmath>

namespace vesk {

std::vector<media::Time> VideoFilmstrip::times(double duration, int count)
{
    if (!(std::isfinite(duration) && duration > 0)) return {};
    const int n = std::clamp(count, 1, maximumCount);
    std::vector<media::Time> result;
    result.reserve(size_t(n));
    // Half a step in keeps each time clear of both ends: 10 s and 4 frames give 1.25, 3.75, 6.25
    // and 8.75 s.
    for (int i = 0; i < n; ++i) result.push_back(media::Time::fromSeconds((i + 0.5) * duration / n, 60'000));
    return result;
}

std::vector<VideoThumbnail> VideoFilmstrip::frames(const media::Asset& asset, double duration, int count,
                                                   const std::function<void()>& checkCancelled)
{
    return frames(media::Composition::whole(asset), duration, count, checkCancelled);
}

std::vector<VideoThumbnail> VideoFilmstrip::frames(const media::Composition& composition, double duration, int count,
                                                   const std::function<void()>& checkCancelled)
{
    const std::vector<media::Time> wanted = times(duration, count);
    if (wanted.empty()) return {};
    if (checkCancelled) checkCancelled();
    std::vector<media::Time> sources;
    sources.reserve(wanted.size());
    // A time without a source time stands for itself, so the two lists keep matching indexes.
    for (const media::Time& time : wanted) sources.push_back(composition.sourceTime(time).value_or(time));
    media::FrameSource source(composition.asset(), QSize(edge, edge));
    const std::vector<media::FrameSource::Frame> decoded = source.frames(sources, checkCancelled);
    if (checkCancelled) checkCancelled();
    // Wanted 5 s, source 8 s, decoded 7.98 s: the thumbnail gets 4.98 s.
    std::vector<VideoThumbnail> strip;
    strip.reserve(decoded.size());
    // The decoded frame starts a little before the time asked for; it keeps that offset on the composition.
    for (size_t i = 0; i < decoded.size(); ++i)
        strip.push_back(VideoThumbnail{qint64(i), (wanted[i] + (decoded[i].time - sources[i])).seconds(), decoded[i].image});
    return strip;
}

} // namespace vesk
