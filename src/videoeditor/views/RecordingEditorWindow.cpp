#include "videoeditor/views/RecordingEditorWindow.h"

#include "videoeditor/model/VideoEditorModel.h"

#include <QWidget>

namespace vesk {

RecordingEditorWindow::RecordingEditorWindow(CaptureItem item, std::shared_ptr<VideoEditorModel> model, bool show)
    : item_(std::move(item))
    , model_(std::move(model))
{
    setWindowTitle(QStringLiteral("Vesk · Recording"));
    setCentralWidget(new QWidget(this));
    centre(QSize(1000, 780));
    if (show) bringToFront();
}

} // namespace vesk
