/*
 * Fills the function slots of AppModel::features, so that calls made through them reach editor and
 * recorder code. Two slots get lambdas that convert between the types of both sides; the other
 * three point straight at existing functions. Calling it again assigns the same functions once
 * more.
 */
#include "app/FeatureHooks.h"

#include "editor/document/EditorProject.h"
#include "editor/tools/ImageExporter.h"
#include "library/AppModel.h"
#include "library/ImageTools.h"
#include "recording/RecordingWorkFolder.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"

namespace vesk {

void installFeatureHooks()
{
    AppModel::FeatureHooks& hooks = AppModel::features;
    hooks.framedProject = [](const QImage& image, const CapturePresentation& presentation) {
        EditorProject project;
        project.basePNG = ImageTools::png(image);
        project.background = presentation.background;
        project.padding = presentation.padding;
        project.radius = presentation.radius;
        project.shadow = presentation.shadow;
        // backgroundPNG keeps its default unless the presentation carries a picture of its own.
        if (presentation.customImage) project.backgroundPNG = ImageTools::png(*presentation.customImage);
        return project.encode();
    };
    hooks.recordingPointer = [](const QString& videoPath) -> std::optional<QByteArray> {
        const auto track = RecordingPointerStore::load(videoPath);
        // No track gives nullopt, which the caller can tell from a track that encodes to no bytes.
        if (!track) return std::nullopt;
        return RecordingPointerStore::data(*track, videoPath);
    };
    hooks.recoveredProjectCopies = &RecordingProjectStore::recoveredCopies;
    hooks.recorderWorkFile = &RecordingWorkFolder::holds;
    hooks.exportImage = &ImageExporter::present;
}

} // namespace vesk
