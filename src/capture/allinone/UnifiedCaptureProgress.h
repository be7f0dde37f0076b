#pragma once

#include <QWidget>

class QLabel;

namespace vesk {

class UnifiedCaptureController;

// The small floating card of an all-in-one capture while it prepares and counts down: a spinner, "Vesk
// capture" over the controller's status, and Cancel (also Escape).
class UnifiedCaptureProgress : public QWidget {
    Q_OBJECT
public:
    explicit UnifiedCaptureProgress(UnifiedCaptureController& model);

    QString statusText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* status_ = nullptr;
};

} // namespace vesk
