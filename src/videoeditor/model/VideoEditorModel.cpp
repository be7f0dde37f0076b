#include "videoeditor/model/VideoEditorModel.h"

namespace vesk {

VideoEditorModel::VideoEditorModel(QString path)
    : path_(std::move(path))
{
}

} // namespace vesk
