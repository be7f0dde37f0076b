#pragma once

#include "capture/allinone/UnifiedCaptureKind.h"
#include "capture/allinone/UnifiedCaptureModel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;

namespace vesk {

class MarkupButtonStyle;
class PullDownButton;

// The all-in-one overlay's control strip: what to make, what to pick, the countdown, the audio of a
// recording or the direction of a scrolling capture, and the confirm button. It keeps no state: every
// control shows and writes the one overlay model, so the copies on every display agree. Always dark.
class UnifiedCaptureToolbar : public QWidget {
    Q_OBJECT
public:
    UnifiedCaptureToolbar(UnifiedCaptureModel& model, std::function<void()> confirm, QWidget* parent = nullptr);

    // The labels of the countdown: "Off" or "<n>s" on the button, "No delay" or "<n> seconds" in its menu.
    static QString delayLabel(int seconds);
    static QString delayItem(int seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void writeOptions(const std::function<void(UnifiedCaptureOptions&)>& change);

    QPointer<UnifiedCaptureModel> model_;
    std::function<void()> confirm_;
    QWidget* kindRow_ = nullptr;
    QList<QToolButton*> kindButtons_;
    // Kept here: a style sheet of the overlay wraps the buttons' own styles.
    QList<MarkupButtonStyle*> kindStyles_;
    PullDownButton* scopeMenu_ = nullptr;
    PullDownButton* countdown_ = nullptr;
    QCheckBox* audio_ = nullptr;
    QCheckBox* microphone_ = nullptr;
    QComboBox* axis_ = nullptr;
    QCheckBox* automatic_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
};

} // namespace vesk
