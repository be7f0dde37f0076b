/*
 * Decides whether a recording's frames need drawing and, if so, builds the instruction that draws
 * them along with their size and spacing. Making a composition checks the settings, stops early
 * when there is nothing to draw, and otherwise works from the video track. Configuring an export
 * then hands over functions that share that one instruction and ask it for the picture, the zoom's
 * window or the cursor at a given time.
 */
#include "recording/edit/RecordingCanvasComposition.h"

#include "library/VeskError.h"

#include <QPainter>

#include <cmath>

namespace vesk {

namespace {

constexpr qint32 canvasTimescale = 60000;

// NaN fails both comparisons and is refused like any value out of range.
bool framingValueWithin(double value, double high)
{
    return value >= 0 && value <= high;
}

} // namespace

RecordingCanvasComposition::RecordingCanvasComposition(QSize renderSize, media::Time frameDuration,
                                                       std::shared_ptr<const RecordingCanvasInstruction> instruction)
    : renderSize_(renderSize)
    , frameDuration_(frameDuration)
    , instruction_(std::move(instruction))
{
}

QString RecordingCanvasComposition::invalidSettingsSentence()
{
    return QStringLiteral("Choose valid recording framing settings.");
}

std::optional<RecordingCanvasComposition> RecordingCanvasComposition::make(const media::Composition& asset,
                                                                           const RecordingCanvasOptions& options,
                                                                           std::optional<RecordingPointerPlan> pointer,
                                                                           std::optional<RecordingZoomPlan> zooms,
                                                                           const std::function<void()>& checkCancelled)
{
    if (!framingValueWithin(options.padding, 0.18) || !framingValueWithin(options.corners, 0.12)) {
        throw VeskError(invalidSettingsSentence());
    }
    // A zoom plan that is switched off or has no clips counts as no zoom.
    const bool zooming = zooms && zooms->track().enabled && !zooms->track().clips.isEmpty();
    if (!options.enabled && !pointer && !zooming) return std::nullopt;
    if (checkCancelled) checkCancelled();

    const auto video = asset.asset().videoTrack();
    if (!video) throw VeskError(QStringLiteral("This file has no video track."));
    const QSize displayed = asset.asset().uprightSize();
    const RecordingCanvasGeometry geometry(QSizeF(displayed), options);

    const double rate = video->nominalFrameRate;
    // Durations are whole ticks of 1/60000 s. A rate of 29.97 gives 60000 / 29.97, rounded to 2002
    // ticks, while 120 is capped to 60 and gives 1000.
    const media::Time frameDuration =
        std::isfinite(rate) && rate > 0
            ? media::Time(qint64(std::lround(canvasTimescale / std::min(rate, 60.0))), canvasTimescale)
            : media::Time(canvasTimescale / 30, canvasTimescale);
    // Rounded up so that a fractional canvas size loses no part of its last column or row.
    const QSize renderSize(int(std::ceil(geometry.size().width())), int(std::ceil(geometry.size().height())));
    auto instruction = std::make_shared<const RecordingCanvasInstruction>(asset.duration(), options, geometry,
                                                                          std::move(pointer), std::move(zooms));
    if (checkCancelled) checkCancelled();
    return RecordingCanvasComposition(renderSize, frameDuration, std::move(instruction));
}

void RecordingCanvasComposition::configure(media::ExportSession::Settings& settings, QSize source) const
{
    settings.renderSize = renderSize_;
    settings.frameDuration = frameDuration_;
    // The functions below capture this shared pointer instead of the composition, so they keep the
    // instruction alive and stay usable after the composition is gone.
    const std::shared_ptr<const RecordingCanvasInstruction> instruction = instruction_;
    settings.compositor = [instruction](const QImage& picture, const media::Time& time) {
        return instruction->render(picture, time.seconds());
    };
    const RecordingCanvasRenderer& renderer = instruction->renderer();
    settings.canvas = media::ExportSession::Settings::Canvas{
        renderer.background(), instruction->geometry().content(), renderer.videoShare(),
        [instruction, source](const media::Time& time) { return instruction->window(QSizeF(source), time.seconds()); }};
    // The overlay functions dereference the pointer plan, so they are set only when there is one;
    // otherwise both settings are left as they came in.
    if (instruction->pointer()) {
        settings.overlayArea = [instruction, source](const media::Time& time) {
            return instruction->pointer()->area(source, time.seconds());
        };
        settings.overlay = [instruction, source](QPainter& painter, const media::Time& time) {
            instruction->pointer()->draw(painter, source, time.seconds());
        };
    }
}

} // namespace vesk
