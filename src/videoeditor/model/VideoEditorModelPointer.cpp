// The recorded cursor's drawing options in the recording editor.
#include "videoeditor/model/VideoEditorModel.h"

#include <cmath>

namespace vesk {

namespace {

constexpr double smallestPointer = 0.75;
constexpr double largestPointer = 3.0;

} // namespace

void VideoEditorModel::changePointer(const RecordingPointerOptions& options)
{
    if (closed_ || exporting_ || projectReadFailed_ || !pointerTrack_) return;
    if (!std::isfinite(options.size) || options.size < smallestPointer || options.size > largestPointer) return;
    if (options == pointerOptions_) return;
    if (!pointerOrigin_) remember(state());
    publish(pointerOptions_, options, &VideoEditorModel::pointerOptionsChanged);
    if (!pointerOrigin_) persistProject();
    rebuildPreview();
}

void VideoEditorModel::beginPointerGesture()
{
    if (!pointerOrigin_) pointerOrigin_ = state();
}

void VideoEditorModel::endPointerGesture()
{
    const std::optional<EditState> origin = std::exchange(pointerOrigin_, std::nullopt);
    if (origin && origin->pointer != pointerOptions_) remember(origin);
    // Also without a gesture: a drag that came back to where it began still saves.
    persistProject();
}

} // namespace vesk
