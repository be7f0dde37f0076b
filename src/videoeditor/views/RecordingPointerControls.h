#pragma once

#include "recording/capture/RecordingPointerOptions.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QHBoxLayout;

namespace vesk {

class SliderRow;
class Switch;
class VideoEditorModel;

// The recorded cursor panel of the recording editor: show or hide the cursor, its style, size, smoothing
// and click highlights, and a reset to the recording's own options. A size drag is one undo step; closing
// the panel ends a drag under way.
class RecordingPointerControls : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPointerControls(VideoEditorModel& model, QWidget* parent = nullptr);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QHBoxLayout* switchRow(const QString& title, Switch* control);
    void change(const std::function<void(RecordingPointerOptions&)>& edit);
    void refresh();

    VideoEditorModel& model_;
    QWidget* content_;
    Switch* visible_;
    QWidget* cursorGroup_;
    QComboBox* style_;
    SliderRow* size_;
    Switch* smooth_;
    Switch* clicks_;
};

} // namespace vesk
