#pragma once

#include "library/CaptureItem.h"
#include "ui/VeskWindow.h"

#include <memory>

namespace vesk {

class VideoEditorModel;

// The recording editor window, titled "Vesk · Recording". For now it hosts an empty editor; the player and
// the edit controls come with the video editor.
class RecordingEditorWindow : public VeskWindow {
    Q_OBJECT
public:
    RecordingEditorWindow(CaptureItem item, std::shared_ptr<VideoEditorModel> model, bool show);

    const CaptureItem& item() const { return item_; }
    VideoEditorModel& model() { return *model_; }

private:
    CaptureItem item_;
    std::shared_ptr<VideoEditorModel> model_;
};

} // namespace vesk
