#pragma once

#include <QLabel>

#include <functional>

class QTimer;

namespace vesk {

class AppModel;

// The running time of the current take, counted again every second from the model's elapsed time while it
// is shown.
class RecordingDurationLabel : public QLabel {
    Q_OBJECT
public:
    // `uptime` reads the monotonic clock in seconds, the clock the recorder stamps `started` with.
    explicit RecordingDurationLabel(AppModel& model, QWidget* parent = nullptr,
                                    std::function<double()> uptime = systemUptime);

    // "m:ss", or "h:mm:ss" from an hour on; whole seconds, limited to 0...99:59:59.
    static QString formatted(double seconds);
    static double systemUptime();

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AppModel& model_;
    std::function<double()> uptime_;
    QTimer* timer_;
};

} // namespace vesk
