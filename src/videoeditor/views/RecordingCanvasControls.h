#pragma once

#include "recording/edit/RecordingCanvasOptions.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace vesk {

class SliderRow;
class Switch;
class VideoEditorModel;

// The canvas panel of the recording editor: framing on or off, the canvas shape, a gradient background,
// padding, corners and a drop shadow, and the size of the framed video. Every control shows the model's
// canvas options and hands a whole changed copy of them to the model.
class RecordingCanvasControls : public QWidget {
    Q_OBJECT
public:
    explicit RecordingCanvasControls(VideoEditorModel& model, QWidget* parent = nullptr);

    // "8%", "8.5%": a fraction as a percentage with at most one decimal, in the current locale.
    static QString percentText(double fraction);

private:
    class ShapeButton;
    class Swatch;

    void change(const std::function<void(RecordingCanvasOptions&)>& edit);
    SliderRow* canvasSlider(const QString& title, double maximum, double RecordingCanvasOptions::*field);
    void refresh();

    VideoEditorModel& model_;
    Switch* frameSwitch_;
    QWidget* settings_;
    QList<ShapeButton*> shapes_;
    QList<Swatch*> swatches_;
    SliderRow* padding_;
    SliderRow* corners_;
    Switch* shadow_;
    QLabel* size_;
};

} // namespace vesk
