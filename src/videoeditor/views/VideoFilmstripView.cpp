/*
 * Draws the trim timeline and turns presses, drags and steps on it into model calls. Nothing moves
 * on screen directly from input: the model changes first, then its signals or `setRange` bring the
 * new state back, and `refresh`, `styleClips` or a plain repaint shows it. Frames, shades,
 * playhead and handle bodies are painted here, while transparent input areas, clip buttons and
 * labels are child widgets that `place` puts over the painting. Both sides rely on `xOf` and
 * `timeAt`, which must stay inverses of each other. A handle drag lives in `trimDrag_` from the
 * first `changeTrim` to `endTrim`.
 */
#include "videoeditor/views/VideoFilmstripView.h"

#include "recording/edit/VideoTimecode.h"
#include "ui/Theme.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/TimelineGestureArea.h"
#include "videoeditor/views/VideoEditorStyle.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Vertical layout of the strip: frames take y 7 to 63, clip buttons 74 to 93, and the labels start
// at 99 and get the 14 pixels left of `stripHeight`. `paintHandle` and `selectionFrame` use fixed
// numbers chosen to fit these, so change them together.
constexpr double frameTop = 7;
constexpr double frameHeight = 56;
constexpr double handleBox = 24;
constexpr double handleHeight = 70;
constexpr double clipTop = 74;
constexpr double clipHeight = 19;
constexpr double labelTop = 99;

// A quotient that is not a number counts as 0.
double finiteOrZero(double value)
{
    // Covers 0 / 0, as when the timeline or all clips have no length. Infinity passes through, and
    // `playhead` clamps it.
    return std::isnan(value) ? 0 : value;
}

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// The seek surface is created before the handles, so it lies under them and a press on a handle
// does not seek. `refresh` comes last because it fills in and places all the children made here.
VideoFilmstripView::VideoFilmstripView(VideoEditorModel& model, const VideoTrimRange& range, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , range_(range)
    , seekSurface_(new TimelineGestureArea(this))
    , startHandle_(makeHandle(true))
    , endHandle_(makeHandle(false))
    , clipRow_(new QWidget(this))
    , startLabel_(new QLabel(this))
    , endLabel_(new QLabel(this))
{
    setAccessibleName(tr("Recording trim timeline"));
    seekSurface_->setObjectName(QStringLiteral("seekSurface"));
    startHandle_->setObjectName(QStringLiteral("startHandle"));
    endHandle_->setObjectName(QStringLiteral("endHandle"));
    clipRow_->setObjectName(QStringLiteral("clips"));
    setFixedHeight(stripHeight);
    setMinimumWidth(1);

    seekSurface_->setAccessibleName(tr("Preview position"));
    // Click to seek, drag to scrub; seek keeps the playhead inside the selection.
    connect(seekSurface_, &TimelineGestureArea::pressed, this, [this](QPointF point) { model_.seek(timeAt(point.x())); });
    connect(seekSurface_, &TimelineGestureArea::dragged, this,
            [this](QPointF point, QPointF) { model_.seek(timeAt(point.x())); });
    // Steps are counted in frames: at 30 frames per second, direction 1 asks for a position about
    // 0.033 s later.
    connect(seekSurface_, &TimelineGestureArea::stepped, this,
            [this](int direction) { model_.seek(model_.position() + direction * frameStep()); });
    // The end handle lies above the start handle where their boxes overlap.
    startHandle_->raise();
    endHandle_->raise();

    for (QLabel* label : {startLabel_, endLabel_}) {
        label->setFont(VideoEditorStyle::monospaced(9));
        label->setTextFormat(Qt::PlainText);
    }
    endLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // A moving playhead needs only a repaint. Running `refresh` here would restyle and place every
    // clip button on each position change during playback.
    connect(&model_, &VideoEditorModel::positionChanged, this, [this] {
        seekSurface_->setAccessibleValue(VideoTimecode::string(model_.position()));
        update();
    });
    connect(&model_, &VideoEditorModel::thumbnailsChanged, this, qOverload<>(&QWidget::update));
    connect(&model_, &VideoEditorModel::editsChanged, this, &VideoFilmstripView::refresh);
    // Selecting a clip changes colours but no geometry, so the buttons are neither rebuilt nor
    // placed again.
    connect(&model_, &VideoEditorModel::selectedSegmentChanged, this, &VideoFilmstripView::styleClips);
    refresh();
}

// The two handles share the drag code: `changeTrim` picks the bound from the press point, not from
// the handle that was pressed. `start` decides only the accessible name and which bound a step
// moves.
TimelineGestureArea* VideoFilmstripView::makeHandle(bool start)
{
    auto* handle = new TimelineGestureArea(this);
    handle->setAccessibleName(start ? tr("Trim start") : tr("Trim end"));
    handle->setAccessibleDescription(tr("Adjusts one video frame at a time"));
    connect(handle, &TimelineGestureArea::pressed, this, [this](QPointF point) { changeTrim(point, {}); });
    connect(handle, &TimelineGestureArea::dragged, this, [this](QPointF, QPointF translation) {
        // A drag counts only after a press has set `trimDrag_`. Otherwise `changeTrim` would open
        // a new gesture from the empty origin given here and pick its bound from x 0.
        if (trimDrag_) changeTrim({}, translation);
    });
    connect(handle, &TimelineGestureArea::released, this, [this] { endTrim(); });
    // Each step is an ordinary bound change of its own, outside any drag.
    connect(handle, &TimelineGestureArea::stepped, this, [this, start](int direction) {
        // The sum is not limited here: with the start at 0, a step back hands the model a negative
        // time.
        const double delta = direction * frameStep();
        if (start) model_.changeStart(range_.start + delta);
        else model_.changeEnd(range_.end + delta);
    });
    return handle;
}

void VideoFilmstripView::setRange(const VideoTrimRange& range)
{
    // The owner calls this on every refresh of its own, so an equal range must cost nothing.
    if (range_ == range) return;
    range_ = range;
    refresh();
}

void VideoFilmstripView::refresh()
{
    const double d = range_.duration();
    startLabel_->setText(VideoTimecode::string(0));
    endLabel_->setText(VideoTimecode::string(d));
    VideoEditorStyle::tertiaryText(startLabel_);
    VideoEditorStyle::tertiaryText(endLabel_);
    seekSurface_->setAccessibleValue(VideoTimecode::string(model_.position()));
    startHandle_->setAccessibleValue(VideoTimecode::string(range_.start));
    endHandle_->setAccessibleValue(VideoTimecode::string(range_.end));
    // Buttons first, then geometry: `place` sizes the buttons that exist, and new ones have no
    // useful geometry until then.
    rebuildClips();
    place();
    update();
}

double VideoFilmstripView::trackWidth() const
{
    return std::max(width() - 2.0 * inset, 1.0);
}

// With the strip 824 wide the track is 800, so 2.5 s of a 10 s timeline lies at 12 + 800 * 2.5 /
// 10 = 212.
double VideoFilmstripView::xOf(double time) const
{
    return inset + trackWidth() * time / range_.duration();
}

// The reverse of `xOf`: on an 800 wide track over 10 s, x 212 gives 10 * 200 / 800 = 2.5 s. An x
// in the left inset gives 0 and one in the right inset gives the full duration.
double VideoFilmstripView::timeAt(double x) const
{
    const double u = x - inset;
    const double w = trackWidth();
    if (!std::isfinite(u) || !std::isfinite(w) || w <= 0) return range_.start;
    const double d = range_.duration();
    const double t = d * u / w;
    // Written as a negation so that a time that is not a number also ends up as 0.
    if (!(t > 0)) return 0;
    return std::min(t, d);
}

QRectF VideoFilmstripView::leadingShade() const
{
    return {double(inset), frameTop, std::max(xOf(range_.start) - inset, 0.0), frameHeight};
}

QRectF VideoFilmstripView::trailingShade() const
{
    const double ex = xOf(range_.end);
    // The track's right edge is at `inset` plus its width; with the end bound there the shade has
    // no width.
    return {ex, frameTop, std::max(trackWidth() + inset - ex, 0.0), frameHeight};
}

// Spans y 4 to 66, three pixels beyond the frames above and below, which is the room the 3 pixel
// stroke needs. It keeps a width of 1 when both bounds meet.
QRectF VideoFilmstripView::selectionFrame() const
{
    const double sx = xOf(range_.start);
    return {sx, 4, std::max(xOf(range_.end) - sx, 1.0), 62};
}

// Two pixels wide and centred on its time: halfway along an 800 wide track it covers x 411 to 413.
// A position outside the timeline is drawn at the nearer end.
QRectF VideoFilmstripView::playhead() const
{
    const double p = std::clamp(finiteOrZero(model_.position() / range_.duration()), 0.0, 1.0);
    return {inset - 1 + trackWidth() * p, 0, 2, handleHeight};
}

double VideoFilmstripView::frameStep() const
{
    return std::min(1.0 / range_.frameRate(), range_.duration());
}

// Each call adds the whole translation to the bound's value at the start of the drag, so limits
// applied by the model on the way do not add up. With a 10 s timeline on 800 pixels and a start of
// 2 s, a translation of 80 asks for 3 s. The press itself comes with no translation and asks for
// the bound's present value, so the handle does not jump to the pointer.
void VideoFilmstripView::changeTrim(QPointF origin, QPointF translation)
{
    const double d = range_.duration();
    const double w = trackWidth();
    if (!trimDrag_) {
        // Opens the gesture before the first bound change; `endTrim` closes it.
        model_.beginTrimGesture();
        const double t0 = timeAt(origin.x());
        // With a selection of 2 to 8 s, a press at 3 s takes the start. A tie goes to the end
        // bound, which is also the case when both bounds are equal.
        const bool start = std::abs(t0 - range_.start) < std::abs(t0 - range_.end);
        trimDrag_ = VideoTrimDrag{start, start ? range_.start : range_.end};
    }
    // The drag may have changed the range already: copy what the call needs first.
    const VideoTrimDrag drag = *trimDrag_;
    double value = drag.value;
    if (std::isfinite(translation.x()) && std::isfinite(w) && w > 0) value += d * translation.x() / w;
    if (drag.start) model_.changeStart(value);
    else model_.changeEnd(value);
}

void VideoFilmstripView::endTrim()
{
    // Ends the model's gesture only if one was begun here, so the two calls stay paired.
    if (!trimDrag_) return;
    trimDrag_.reset();
    model_.endTrimGesture();
}

// A button stands for a place in the row, not for a clip: existing buttons are kept and
// relabelled, and only the difference in number is created or deleted. Without edits the list is
// empty and all buttons go.
void VideoFilmstripView::rebuildClips()
{
    const std::optional<RecordingEdits>& edits = model_.edits();
    clipRow_->setVisible(edits.has_value());
    const QList<RecordingEditSegment> segments = edits ? edits->segments : QList<RecordingEditSegment>();
    while (clipButtons_.size() > segments.size()) delete clipButtons_.takeLast();
    while (clipButtons_.size() < segments.size()) {
        auto* button = new QToolButton(clipRow_);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Qt leaves a child hidden when it is added to a parent that is already visible, so it has
        // to be shown explicitly.
        button->show();
        connect(button, &QToolButton::clicked, this, [this, button] {
            // Read at the time of the click, because the button may have been given another clip
            // since it was connected.
            const QVariant id = button->property("vesk.clip");
            if (id.isValid()) model_.selectSegment(id.toUuid());
        });
        clipButtons_.append(button);
    }
    const QLocale locale;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const RecordingEditSegment& clip = segments[i];
        QToolButton* button = clipButtons_[i];
        const QString number = QString::number(i + 1);
        button->setProperty("vesk.clip", clip.id);
        button->setText(number);
        button->setToolTip(tr("Clip %1 · Source %2–%3")
                               .arg(number, VideoTimecode::string(clip.start), VideoTimecode::string(clip.end)));
        button->setAccessibleName(tr("Clip %1, %2 seconds").arg(number, locale.toString(clip.length(), 'f', 2)));
    }
    styleClips();
}

// Writes colours into each button's style sheet, so it must run again when the selection, the
// clips or the palette change. The right border in the surface colour makes the gap between clips,
// as the buttons themselves touch.
void VideoFilmstripView::styleClips()
{
    using VideoEditorStyle::sheetColour;
    const ColorScheme scheme = Theme::schemeOf(this);
    const QColor text = palette().color(QPalette::WindowText);
    const std::optional<QUuid>& selected = model_.selectedSegment();
    for (QToolButton* button : std::as_const(clipButtons_)) {
        const bool chosen = selected && *selected == button->property("vesk.clip").toUuid();
        const QColor foreground = chosen ? Theme::ink() : VideoEditorStyle::secondary(this);
        const QColor background = chosen ? Theme::mint() : Theme::withAlpha(text, 0.09);
        const QString sheet = QStringLiteral("QToolButton { border: none; border-right: 2px solid %1; padding: 0;"
                                             " background: %2; color: %3; font-size: 9px; font-weight: 500; }")
                                  .arg(sheetColour(Theme::surface(scheme)), sheetColour(background), sheetColour(foreground));
        // Setting a style sheet makes Qt restyle the widget, so unchanged ones are left alone.
        if (button->styleSheet() != sheet) button->setStyleSheet(sheet);
        button->setProperty("vesk.selected", chosen);
    }
}

// Places every child by hand, as there is no layout. It must run after a change of width, range or
// clips.
void VideoFilmstripView::place()
{
    const double w = trackWidth();
    seekSurface_->setGeometry(QRectF(inset, 0, w, 66).toRect());
    // The box that takes input is 24 wide around the bound, twice the width of the handle painted
    // in it.
    startHandle_->setGeometry(QRectF(xOf(range_.start) - handleBox / 2, 0, handleBox, handleHeight).toRect());
    endHandle_->setGeometry(QRectF(xOf(range_.end) - handleBox / 2, 0, handleBox, handleHeight).toRect());

    const QRect row = QRectF(inset, clipTop, w, clipHeight).toRect();
    clipRow_->setGeometry(row);
    // Cuts the row's corners round. A mask on the parent also clips the square buttons inside it.
    clipRow_->setMask(QRegion(roundedPath(QRectF(0, 0, row.width(), row.height()), 4).toFillPolygon().toPolygon()));
    double total = 0;
    const std::optional<RecordingEdits>& edits = model_.edits();
    if (edits) {
        for (const RecordingEditSegment& clip : edits->segments) total += clip.length();
    }
    // Neighbouring buttons share their rounded edges, so the row stays exactly as wide as the track.
    double before = 0;
    // Edges come from running totals: three equal clips on 800 pixels have edges at 267, 533 and
    // 800 and widths of 267, 266 and 267. If all lengths are 0, every quotient is 0 / 0 and each
    // button gets no width.
    for (qsizetype i = 0; i < clipButtons_.size() && edits && i < edits->segments.size(); ++i) {
        const double length = edits->segments[i].length();
        const double left = std::max(finiteOrZero(w * before / total), 0.0);
        before += length;
        const double right = std::max(finiteOrZero(w * before / total), left);
        clipButtons_[i]->setGeometry(qRound(left), 0, qRound(right) - qRound(left), qRound(clipHeight));
    }

    const int labelY = int(labelTop);
    const int labelHeight = stripHeight - int(labelTop);
    // Both labels cover the same rectangle; the end label is aligned right, so they share one
    // line.
    startLabel_->setGeometry(inset, labelY, std::max(width() - 2 * inset, 1), labelHeight);
    endLabel_->setGeometry(inset, labelY, std::max(width() - 2 * inset, 1), labelHeight);
}

void VideoFilmstripView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void VideoFilmstripView::changeEvent(QEvent* event)
{
    // Label and clip colours were worked out from the old palette and have to be set again;
    // painted parts read their colours while painting.
    if (event->type() == QEvent::PaletteChange) {
        VideoEditorStyle::tertiaryText(startLabel_);
        VideoEditorStyle::tertiaryText(endLabel_);
        styleClips();
    }
    QWidget::changeEvent(event);
}

void VideoFilmstripView::paintFrames(QPainter& painter, const QRectF& row) const
{
    const std::vector<VideoThumbnail>& thumbnails = model_.thumbnails();
    const QColor label = palette().color(QPalette::WindowText);
    if (thumbnails.empty()) {
        // Frames still being made: quiet alternating cells.
        const double cell = row.width() / 12;
        for (int i = 0; i < 12; ++i) {
            painter.fillRect(QRectF(row.x() + i * cell, row.y(), cell, row.height()),
                             Theme::withAlpha(label, i % 2 == 0 ? 0.08 : 0.12));
        }
        return;
    }
    // The thumbnails share the row equally by count: 16 of them on 800 pixels get 50 each.
    const double cell = row.width() / double(thumbnails.size());
    for (std::size_t i = 0; i < thumbnails.size(); ++i) {
        const QRectF target(row.x() + double(i) * cell, row.y(), cell, row.height());
        const QImage& image = thumbnails[i].image;
        // A thumbnail without an image leaves its cell empty, so the others keep their places.
        if (image.isNull()) continue;
        // Fill the cell, cropping what sticks out.
        const QSizeF scaled = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF drawn(target.center().x() - scaled.width() / 2, target.center().y() - scaled.height() / 2,
                           scaled.width(), scaled.height());
        painter.save();
        // Intersecting keeps the rounded outline set by `paintEvent`. Restoring afterwards matters
        // too, or the next cell would be clipped to this one.
        painter.setClipRect(target, Qt::IntersectClip);
        painter.drawImage(drawn, image);
        painter.restore();
    }
}

void VideoFilmstripView::paintHandle(QPainter& painter, double x) const
{
    // The body covers the same height as the selection frame, y 4 to 66, and the grip line is
    // centred in it at y 35.
    painter.fillPath(roundedPath(QRectF(x - 6, 4, 12, 62), 4), Theme::mint());
    painter.fillPath(roundedPath(QRectF(x - 1, 35 - 9.5, 2, 19), 1), Theme::withAlpha(Theme::ink(), 0.7));
}

// Later parts cover earlier ones: frames, shades, selection frame, playhead, and the handles on
// top, so a bound stays visible when the playhead stands on it.
void VideoFilmstripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF row(inset, frameTop, trackWidth(), frameHeight);
    painter.save();
    painter.setClipPath(roundedPath(row, 5));
    paintFrames(painter, row);
    // Drops the rounded clip, because the selection frame, playhead and handles reach beyond the
    // frames.
    painter.restore();

    const QColor shade(0, 0, 0, qRound(0.6 * 255));
    painter.fillRect(leadingShade(), shade);
    painter.fillRect(trailingShade(), shade);

    // The stroke lies wholly inside the selection's rectangle.
    QPen stroke(Theme::mint(), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    stroke.setMiterLimit(10);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(selectionFrame().adjusted(1.5, 1.5, -1.5, -1.5), 3.5, 3.5);
    painter.setPen(Qt::NoPen);

    const QRectF line = playhead();
    // A half-transparent dark edge, one pixel on each side, keeps the white line visible over
    // bright frames.
    painter.fillRect(line.adjusted(-1, 0, 1, 0), QColor(0, 0, 0, qRound(0.8 * 255 * 0.5)));
    painter.fillRect(line, Qt::white);

    paintHandle(painter, xOf(range_.start));
    paintHandle(painter, xOf(range_.end));
}

} // namespace vesk
