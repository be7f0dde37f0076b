#pragma once

#include "library/ImageExportFormat.h"

#include <QSize>
#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

namespace vesk {

class ExportSelection;

// The options area of the export panel, 380 × 184: format, size and, for JPEG, quality, with the pixel size
// that will be written. It edits the selection and follows it.
class ExportOptionsView : public QWidget {
    Q_OBJECT
public:
    ExportOptionsView(ExportSelection* selection, const QSize& image, QWidget* parent = nullptr);

    // "90%" for 0.9: the quality as a whole percentage, halves away from zero.
    static QString qualityText(double quality);

Q_SIGNALS:
    // The user picked another format; not sent for the first display.
    void formatChanged(ImageExportFormat format);

private:
    void showOptions();

    ExportSelection* selection_;
    QSize image_;
    QComboBox* format_;
    QComboBox* scale_;
    QWidget* qualityRow_;
    QSlider* quality_;
    QLabel* qualityValue_;
    QLabel* size_;
    QLabel* jpegNote_;
};

} // namespace vesk
