/*
 * Keeps one tool button per zoom segment and lays these chips out along a timeline. Model signals
 * lead to refresh(), which matches the number of chips to the plan's segments and stores each
 * segment's times, scale and id as properties on its chip. It then calls place(), which reads
 * those properties back to set geometry, text and colours. Resizes and palette changes run place()
 * alone, so they never ask the model for a new plan.
 */
#include "videoeditor/views/RecordingZoomLane.h"

#include "recording/edit/VideoTimecode.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/VideoEditorStyle.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace vesk {

namespace {

constexpr int laneSpacing = 10;

} // namespace

RecordingZoomLane::RecordingZoomLane(VideoEditorModel& model, std::function<void()> open, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , open_(std::move(open))
    , button_(new QToolButton(this))
    , lane_(new QWidget(this))
{
    setFixedHeight(laneHeight);
    button_->setObjectName(QStringLiteral("zooms"));
    lane_->setObjectName(QStringLiteral("lane"));
    button_->setText(tr("Zooms"));
    Symbols::apply(button_, QStringLiteral("plus.magnifyingglass"), 10);
    button_->setIconSize(QSize(10, 10));
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setAutoRaise(true);
    button_->setFont(VideoEditorStyle::font(10));
    VideoEditorStyle::secondaryText(button_);
    connect(button_, &QToolButton::clicked, this, [this] { open_(); });

    // The list needs one common element type, so a signal added here must have the same signature
    // as the others. Each change runs a full refresh().
    for (auto signal : {&VideoEditorModel::rangeChanged, &VideoEditorModel::editsChanged, &VideoEditorModel::zoomsChanged,
                        &VideoEditorModel::selectedZoomIDChanged, &VideoEditorModel::exportingChanged,
                        &VideoEditorModel::preparingCanvasChanged, &VideoEditorModel::projectReadFailedChanged}) {
        connect(&model_, signal, this, &RecordingZoomLane::refresh);
    }
    refresh();
}

// The duration must be above zero, since both ends are divided by it. refresh() keeps no chips
// without a range of positive length, so place() has nothing to pass here in that case.
QRectF RecordingZoomLane::chipRect(double laneWidth, double duration, double start, double end)
{
    // Both ends are placed the way a timeline places a time, so a chip's edges fall on the same pixels as
    // the frames of its times.
    const double x = laneWidth * start / duration;
    // In a 600 pixel lane over 60 seconds, a zoom from 10 to 15 gives x = 100 and width 50. One
    // from 10 to 10.1 would be 1 pixel wide and is widened to 3, growing to the right from its
    // true start.
    const double width = std::max(laneWidth * end / duration - x, minimumChipWidth);
    return {x, (laneHeight - chipHeight) / 2, width, chipHeight};
}

int RecordingZoomLane::laneLeft() const
{
    return button_->sizeHint().width() + laneSpacing;
}

QString RecordingZoomLane::factorText(double scale)
{
    return QLocale().toString(scale, 'f', 1) + QStringLiteral("×");
}

double RecordingZoomLane::laneOpacity() const
{
    return model_.zooms().enabled ? 1.0 : 0.45;
}

void RecordingZoomLane::refresh()
{
    // Disabled, the lane ignores clicks but keeps drawing.
    setEnabled(!model_.exporting() && !model_.preparingCanvas() && !model_.projectReadFailed());
    // Stays empty without a range, with a zero duration, without a plan or when making the plan
    // throws. The loop below then removes every chip.
    QList<RecordingZoomPlan::Segment> segments;
    const std::optional<VideoTrimRange>& range = model_.range();
    if (range && range->duration() > 0) {
        try {
            if (const std::optional<RecordingZoomPlan> plan = model_.zoomPlan()) segments = plan->segments();
        } catch (const std::exception&) {
            // A plan that cannot be made shows no chips; the preview reports the problem.
        }
    }
    while (chips_.size() > segments.size()) delete chips_.takeLast();
    // Chips are reused by index, so the same button can stand for a different zoom after a
    // refresh. That is why the click handler reads the id from the property at the time of the
    // click instead of capturing it.
    while (chips_.size() < segments.size()) {
        auto* chip = new QToolButton(lane_);
        chip->setFocusPolicy(Qt::NoFocus);
        // Qt does not show a child that is added to an already visible parent, so each new chip is
        // shown explicitly.
        chip->show();
        connect(chip, &QToolButton::clicked, this, [this, chip] {
            model_.selectZoom(chip->property("vesk.zoom").toUuid(), true);
            open_();
        });
        chips_.append(chip);
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const RecordingZoomPlan::Segment& segment = segments[i];
        QToolButton* chip = chips_[i];
        chip->setProperty("vesk.zoom", segment.clip.id);
        chip->setProperty("vesk.segment", segment.id());
        chip->setProperty("vesk.start", segment.start);
        chip->setProperty("vesk.end", segment.end);
        chip->setProperty("vesk.scale", segment.clip.scale);
        const QString start = VideoTimecode::string(segment.start);
        const QString end = VideoTimecode::string(segment.end);
        chip->setToolTip(tr("Zoom %1–%2. Click to edit.").arg(start, end));
        chip->setAccessibleName(tr("Zoom from %1 to %2").arg(start, end));
    }
    // Must come after the properties are written, because place() takes times, scale and id from
    // them.
    place();
    // The background's opacity follows the model's enabled flag, which can change without any
    // geometry changing, so a repaint is requested.
    update();
}

void RecordingZoomLane::place()
{
    const int buttonWidth = button_->sizeHint().width();
    button_->setGeometry(0, (laneHeight - button_->sizeHint().height()) / 2, buttonWidth, button_->sizeHint().height());
    const int left = laneLeft();
    // QRect::right() is one less than the true edge, hence the + 1: with no margins and a width of
    // 600 it is 599. A widget narrower than the button and gap gets a lane of width 0, not a
    // negative one.
    lane_->setGeometry(left, 0, std::max(contentsRect().right() + 1 - left, 0), laneHeight);

    const std::optional<VideoTrimRange>& range = model_.range();
    const double duration = range ? range->duration() : 0;
    const double opacity = laneOpacity();
    const ColorScheme scheme = Theme::schemeOf(this);
    const std::optional<QUuid>& selected = model_.selectedZoomID();
    for (QToolButton* chip : std::as_const(chips_)) {
        const QRectF rect = chipRect(lane_->width(), duration, chip->property("vesk.start").toDouble(),
                                     chip->property("vesk.end").toDouble());
        const int x = qRound(rect.left());
        // Rounds both edges and not the width, so chips that share a time meet on the same pixel.
        // Edges 10.4 and 20.6 become 10 and 21, a width of 11, where rounding the width of 10.2
        // would end the chip at 20.
        chip->setGeometry(x, qRound(rect.top()), std::max(qRound(rect.right()) - x, int(minimumChipWidth)),
                          qRound(rect.height()));
        chip->setText(rect.width() > textlessWidth ? factorText(chip->property("vesk.scale").toDouble()) : QString());
        const bool chosen = selected && *selected == chip->property("vesk.zoom").toUuid();
        chip->setProperty("vesk.selected", chosen);
        // The lane's fade multiplies the chip's own alpha: a selected chip with zooms switched off
        // gets 0.85 × 0.45, about 0.38.
        const QColor fill = Theme::withAlpha(Theme::accent(scheme), (chosen ? 0.85 : 0.38) * opacity);
        const QColor text = Theme::withAlpha(Theme::surface(scheme), opacity);
        const QString sheet = QStringLiteral("QToolButton { border: none; border-radius: 4px; padding: 0; background: %1;"
                                             " color: %2; font-size: 9px; font-weight: 600; }")
                                  .arg(VideoEditorStyle::sheetColour(fill), VideoEditorStyle::sheetColour(text));
        // Setting a style sheet makes Qt restyle the widget, and place() runs on every resize, so
        // an unchanged sheet is skipped.
        if (chip->styleSheet() != sheet) chip->setStyleSheet(sheet);
    }
}

void RecordingZoomLane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void RecordingZoomLane::changeEvent(QEvent* event)
{
    // The chips' colours are written into their style sheets as fixed values, so they have to be
    // rebuilt when the palette changes.
    if (event->type() == QEvent::PaletteChange) place();
    QWidget::changeEvent(event);
}

void RecordingZoomLane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This fades only the background painted here. Chips are child widgets that paint themselves,
    // so place() puts the same opacity into their colours.
    painter.setOpacity(laneOpacity());
    QPainterPath background;
    background.addRoundedRect(QRectF(lane_->geometry()), 5, 5);
    painter.fillPath(background, Theme::canvas(Theme::schemeOf(this)));
}

} // namespace vesk
