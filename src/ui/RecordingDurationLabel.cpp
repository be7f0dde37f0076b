/*
 * Shows the accumulated seconds plus, while a start is set, the time since that start. refresh()
 * works the sum out afresh from the model, so a late or missed tick adds no error. It runs on each
 * tick, on the model's change signal and on showing; the timer runs only between show and hide.
 */
#include "ui/RecordingDurationLabel.h"

#include "library/AppModel.h"

#include <QFontDatabase>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace vesk {

RecordingDurationLabel::RecordingDurationLabel(AppModel& model, QWidget* parent, std::function<double()> uptime)
    : QLabel(parent)
    , model_(model)
    , uptime_(std::move(uptime))
    , timer_(new QTimer(this))
{
    // Digits of equal width keep the text from shifting as it counts.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    setFont(font);
    setAccessibleName(QStringLiteral("Recorded duration"));
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &RecordingDurationLabel::refresh);
    connect(&model_, &AppModel::recordingElapsedChanged, this, &RecordingDurationLabel::refresh);
    refresh();
}

void RecordingDurationLabel::showEvent(QShowEvent* event)
{
    // The first tick is a second away, and the text may be stale from the time spent hidden.
    refresh();
    timer_->start();
    QLabel::showEvent(event);
}

void RecordingDurationLabel::hideEvent(QHideEvent* event)
{
    timer_->stop();
    QLabel::hideEvent(event);
}

QString RecordingDurationLabel::formatted(double seconds)
{
    // Limited before the cast, which is undefined for a double out of range; NaN and infinity give
    // 0. 3725.9 becomes 3725 and reads "1:02:05".
    const long long whole = std::isfinite(seconds) ? static_cast<long long>(std::clamp(seconds, 0.0, 359999.0)) : 0;
    if (whole >= 3600) {
        return QString::asprintf("%lld:%02lld:%02lld", whole / 3600, (whole / 60) % 60, whole % 60);
    }
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

double RecordingDurationLabel::systemUptime()
{
    // Its starting point is arbitrary, so only differences between readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RecordingDurationLabel::refresh()
{
    const auto& elapsed = model_.recordingElapsed();
    double seconds = elapsed.accumulated;
    // A start later than the reading adds nothing. With 12.5 accumulated, a start at 100 and a
    // reading of 103, the sum is 15.5, shown as "0:15".
    if (elapsed.started) seconds += std::max(0.0, uptime_() - *elapsed.started);
    setText(formatted(seconds));
}

} // namespace vesk
