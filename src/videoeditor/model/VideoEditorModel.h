#pragma once

#include <QObject>
#include <QString>

namespace vesk {

// The model behind a recording editor. For now it knows its recording; editing comes with the video editor.
class VideoEditorModel : public QObject {
    Q_OBJECT
public:
    explicit VideoEditorModel(QString path);

    QString path() const { return path_; }

private:
    QString path_;
};

} // namespace vesk
