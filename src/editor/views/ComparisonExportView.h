#pragma once

#include "editor/tools/ComparisonSnapshot.h"

#include <QDialog>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;

namespace vesk {

class ComparisonExportModel;
class ComparisonFrameView;

// The sheet that previews a before/after GIF and saves it: both frames side by side or alternating, the
// output size and the time per frame, then Export. Window-modal over the editor; it renders the frames
// when first shown, and after a successful export reports the file to `didExport` and closes.
class ComparisonExportView : public QDialog {
    Q_OBJECT
public:
    ComparisonExportView(ComparisonSnapshot snapshot, QString title, std::function<void(const QString&)> didExport,
                         QWidget* parent = nullptr);
    ~ComparisonExportView() override;

    ComparisonExportModel& model() const { return *model_; }

    // Cancel and Escape: stops a running export and closes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshPreview();
    void setPlaying(bool play);
    QCoro::Task<> runExport();

    ComparisonExportModel* model_;
    const QString title_;
    const std::function<void(const QString&)> didExport_;
    bool play_ = false;
    bool started_ = false;
    bool exportRunning_ = false;
    QElapsedTimer playStarted_;
    QTimer* playTimer_;

    QAbstractButton* playSwitch_;
    QStackedWidget* preview_;
    QProgressBar* preparingSpinner_;
    QLabel* preparingText_;
    ComparisonFrameView* beforeView_;
    ComparisonFrameView* afterView_;
    QWidget* controls_;
    QComboBox* size_;
    QSlider* delay_;
    QLabel* delayText_;
    QLabel* sizeLabel_;
    QLabel* error_;
    QPushButton* cancel_;
    QProgressBar* exportSpinner_;
    QPushButton* export_;
};

} // namespace vesk
