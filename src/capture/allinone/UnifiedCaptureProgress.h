#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace vesk {

class SelectionPanel;
class UnifiedCaptureController;

// The small floating card of an all-in-one capture while it prepares and counts down: a spinner, "Vesk
// capture" over the controller's status, and Cancel (also Escape).
class UnifiedCaptureProgress : public QWidget {
    Q_OBJECT
public:
    explicit UnifiedCaptureProgress(UnifiedCaptureController& model);
    ~UnifiedCaptureProgress() override;

    QString statusText() const;

    // Leaves the screen, so that a grab that pictures every mapped window does not show it, and keeps the
    // keyboard, with its Escape, in a window outside every display until one of Vesk's windows takes it.
    void leaveScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    UnifiedCaptureController& model_;
    QLabel* status_ = nullptr;
    std::unique_ptr<SelectionPanel> keeper_;
};

} // namespace vesk
