#include "capture/scrolling/ScrollAccumulator.h"

#include "capture/scrolling/ScrollMatcher.h"
#include "library/ImageTools.h"
#include "library/InBackground.h"
#include "library/VeskError.h"

#include <QPainter>

#include <utility>

namespace vesk {

ScrollAccumulator::ScrollAccumulator(ScrollAxis axis)
    : axis_(axis)
{
    worker_.setMaxThreadCount(1);
}

bool ScrollAccumulator::withinLimits(qint64 width, qint64 height)
{
    return width <= 32000 && height <= 32000 && width * height <= 100'000'000;
}

std::optional<QImage> ScrollAccumulator::copiedPiece(const QImage& image, const QRect& rect)
{
    const QRect part = rect.intersected(image.rect());
    if (part.isEmpty()) return std::nullopt;
    std::optional<QImage> copy = ImageTools::context(part.width(), part.height());
    if (!copy) return std::nullopt;
    QPainter painter(&*copy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), image, part);
    return copy;
}

QCoro::Task<ScrollAccumulator::Update> ScrollAccumulator::append(QImage frame)
{
    QCoro::Task<Update> appending = inBackground([this, frame] { return appendNow(frame); }, &worker_);
    co_return co_await std::move(appending);
}

QCoro::Task<QImage> ScrollAccumulator::finish()
{
    QCoro::Task<QImage> joining = inBackground(
        [this] {
            QList<QImage> pieces = kept_.pieces;
            if (kept_.trailing > 0) {
                const bool vertical = axis_ == ScrollAxis::vertical;
                const int t = *kept_.trailing;
                const QImage& last = kept_.previous;
                const QRect band = vertical ? QRect(0, last.height() - t, last.width(), t)
                                            : QRect(last.width() - t, 0, t, last.height());
                std::optional<QImage> end = copiedPiece(last, band);
                if (!end) throw VeskError(QStringLiteral("The combined image is too large. Use fewer images."));
                pieces.append(*end);
            }
            return ImageTools::combine(pieces, axis_ == ScrollAxis::vertical, 0);
        },
        &worker_);
    co_return co_await std::move(joining);
}

void ScrollAccumulator::dropUnsettled()
{
    if (!settled()) kept_ = *std::exchange(beforeLastStrip_, std::nullopt);
}

ScrollAccumulator::Update ScrollAccumulator::appendNow(const QImage& frame)
{
    if (!withinLimits(frame.width(), frame.height())) return Update::limit();

    if (kept_.previous.isNull()) {
        std::optional<QImage> copy = copiedPiece(frame, frame.rect());
        if (!copy) return Update::limit();
        kept_ = {frame, {*copy}, frame.width(), frame.height()};
        return Update::first();
    }

    // The background alone (the view scrolled past the document's end) fits any shift: nothing is joined and
    // nothing is missed, so the verdict on the frame before it stands.
    if (ScrollMatcher::featureless(frame, axis_) && frame != kept_.previous) {
        unanchored_ = true;
        return refused_ ? Update::unmatched() : Update::unchanged();
    }
    const Update update = matchNow(frame);
    refused_ = update.kind == Update::Kind::unmatched;
    // After a refused frame the view may have moved any distance: the next join must be proven by the pixels
    // alone, not by the shift that came before.
    unanchored_ = refused_;
    return update;
}

ScrollAccumulator::Update ScrollAccumulator::matchNow(const QImage& frame)
{
    // The view may have finished redrawing the last frame's lower lines: this frame keeps more of its upper
    // lines in place than a fixed header, and its redrawn lines could pass for the stale ones moved on. Not
    // after a frame shown again: a view that has stopped there may change a few lines in place (a cursor).
    const bool redrawing = beforeLastStrip_ && !shownAgain_ && [&] {
        const int leading = ScrollMatcher::fixedBands(kept_.previous, frame, axis_).leading;
        const int length = axis_ == ScrollAxis::vertical ? frame.height() : frame.width();
        return leading < length && leading > kept_.leading.value_or(0);
    }();
    if (redrawing) {
        if (const std::optional<Update> update = joinBeforeLast(frame)) return *update;
    }
    const std::optional<Update> update = joinNow(frame);
    if (update && update->kind != Update::Kind::unmatched) return *update;
    // The last accepted frame may be the one taken mid-redraw: try the frame before it.
    if (!redrawing && beforeLastStrip_) {
        if (const std::optional<Update> retried = joinBeforeLast(frame)) return *retried;
    }
    return Update::unmatched();
}

std::optional<ScrollAccumulator::Update> ScrollAccumulator::joinBeforeLast(const QImage& frame)
{
    const Kept last = kept_;
    const Kept before = *beforeLastStrip_;
    const bool shownAgain = shownAgain_;
    kept_ = before;
    beforeLastStrip_.reset();
    const std::optional<Update> retried = joinNow(frame);
    // A strip shown again gives way only to a frame that reaches as far: a view scrolled back keeps it.
    const int reach = axis_ == ScrollAxis::vertical ? last.height : last.width;
    const bool replaces = retried
                          && (shownAgain ? retried->kind == Update::Kind::appended && retried->total >= reach
                                         : retried->kind == Update::Kind::appended || retried->kind == Update::Kind::unchanged);
    if (replaces) return retried;
    kept_ = last;
    beforeLastStrip_ = before;
    shownAgain_ = shownAgain;
    return std::nullopt;
}

std::optional<ScrollAccumulator::Update> ScrollAccumulator::joinNow(const QImage& frame)
{
    const QImage& previous = kept_.previous;
    const int frameWidth = frame.width();
    const int frameHeight = frame.height();

    // Matched on the part that moves: a border, a frame or a fixed header or footer inside the region would
    // otherwise weigh against every displacement. Too thin a moving part (a blinking cursor) is judged whole.
    const bool vertical = axis_ == ScrollAxis::vertical;
    const int length = vertical ? frameHeight : frameWidth;
    ScrollMatcher::FixedBands bands = ScrollMatcher::fixedBands(previous, frame, axis_);
    if (bands.leading == length) {
        shownAgain_ = true;
        return Update::unchanged();
    }
    const int leading = kept_.leading.value_or(bands.leading);
    if (length - bands.leading - bands.trailing < 80) bands = {};
    const QImage before = ScrollMatcher::movingPart(previous, axis_, bands);
    const QImage after = ScrollMatcher::movingPart(frame, axis_, bands);
    const std::optional<int> moved = ScrollMatcher::displacement(before, after, axis_, unanchored_ ? std::nullopt : kept_.shift);
    if (!moved) return Update::unmatched();
    if (*moved <= 0) return Update::unchanged();
    if (!ScrollMatcher::agrees(before, after, axis_, *moved)) return std::nullopt;

    const int d = *moved;
    // Lines at the end that the last frame showed just where the frame before it had them may be lines the view
    // had not redrawn yet after moving its content, the same as those just above them: a match over them alone
    // would repeat them, and the frame before decides.
    if (beforeLastStrip_
        && bands.leading + d >= length - ScrollMatcher::fixedBands(beforeLastStrip_->previous, previous, axis_).trailing) {
        return std::nullopt;
    }
    // A band at the end stays out of the strips: the first frame is cut above it, and it closes the result
    // once, from the last kept frame.
    const int trailing = kept_.trailing.value_or(bands.trailing);
    if (length - trailing - d < 0) return Update::unmatched();
    const qint64 newWidth = vertical ? kept_.width : qint64(kept_.width) + d;
    const qint64 newHeight = vertical ? qint64(kept_.height) + d : kept_.height;
    if (!withinLimits(newWidth, newHeight)) return Update::limit();
    // The strip is the d pixels along the axis that came in just before that band.
    const QRect strip = vertical ? QRect(0, frameHeight - trailing - d, frameWidth, d)
                                 : QRect(frameWidth - trailing - d, 0, d, frameHeight);
    std::optional<QImage> copy = copiedPiece(frame, strip);
    if (!copy) return Update::limit();
    Kept next = kept_;
    if (!next.trailing && trailing > 0) {
        const QImage& first = next.pieces.first();
        std::optional<QImage> cut = copiedPiece(first, vertical ? QRect(0, 0, first.width(), first.height() - trailing)
                                                                : QRect(0, 0, first.width() - trailing, first.height()));
        if (!cut) return Update::limit();
        next.pieces.first() = *cut;
    }
    next.trailing = trailing;
    next.leading = leading;
    next.shift = d;
    next.pieces.append(*copy);
    next.previous = frame;
    next.width = int(newWidth);
    next.height = int(newHeight);
    // This frame agrees with the last one over their overlap, so the last strip is settled; this one is not.
    beforeLastStrip_ = std::exchange(kept_, std::move(next));
    shownAgain_ = false;
    return Update::appended(vertical ? kept_.height : kept_.width);
}

} // namespace vesk
