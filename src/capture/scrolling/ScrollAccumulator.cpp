#include "capture/scrolling/ScrollAccumulator.h"

#include "capture/scrolling/ScrollMatcher.h"
#include "library/ImageTools.h"
#include "library/InBackground.h"
#include "library/VeskError.h"

#include <QPainter>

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
            QList<QImage> pieces = pieces_;
            if (trailing_ > 0) {
                const bool vertical = axis_ == ScrollAxis::vertical;
                const int t = *trailing_;
                const QRect band = vertical ? QRect(0, previous_.height() - t, previous_.width(), t)
                                            : QRect(previous_.width() - t, 0, t, previous_.height());
                std::optional<QImage> end = copiedPiece(previous_, band);
                if (!end) throw VeskError(QStringLiteral("The combined image is too large. Use fewer images."));
                pieces.append(*end);
            }
            return ImageTools::combine(pieces, axis_ == ScrollAxis::vertical, 0);
        },
        &worker_);
    co_return co_await std::move(joining);
}

ScrollAccumulator::Update ScrollAccumulator::appendNow(const QImage& frame)
{
    const int frameWidth = frame.width();
    const int frameHeight = frame.height();
    if (!withinLimits(frameWidth, frameHeight)) return Update::limit();

    if (previous_.isNull()) {
        std::optional<QImage> copy = copiedPiece(frame, frame.rect());
        if (!copy) return Update::limit();
        previous_ = frame;
        pieces_ = {*copy};
        width_ = frameWidth;
        height_ = frameHeight;
        return Update::first();
    }

    // Matched on the part that moves: a border, a frame or a fixed header or footer inside the region would
    // otherwise weigh against every displacement. Too thin a moving part (a blinking cursor) is judged whole.
    const bool vertical = axis_ == ScrollAxis::vertical;
    const int length = vertical ? frameHeight : frameWidth;
    ScrollMatcher::FixedBands bands = ScrollMatcher::fixedBands(previous_, frame, axis_);
    if (bands.leading == length) return Update::unchanged();
    if (length - bands.leading - bands.trailing < 80) bands = {};
    const std::optional<int> moved =
        ScrollMatcher::displacement(ScrollMatcher::movingPart(previous_, axis_, bands),
                                    ScrollMatcher::movingPart(frame, axis_, bands), axis_);
    if (!moved) return Update::unmatched();
    if (*moved <= 0) return Update::unchanged();

    const int d = *moved;
    // A band at the end stays out of the strips: the first frame is cut above it, and it closes the result
    // once, from the last kept frame.
    const int trailing = trailing_.value_or(bands.trailing);
    if (length - trailing - d < 0) return Update::unmatched();
    const qint64 newWidth = vertical ? width_ : qint64(width_) + d;
    const qint64 newHeight = vertical ? qint64(height_) + d : height_;
    if (!withinLimits(newWidth, newHeight)) return Update::limit();
    // The strip is the d pixels along the axis that came in just before that band.
    const QRect strip = vertical ? QRect(0, frameHeight - trailing - d, frameWidth, d)
                                 : QRect(frameWidth - trailing - d, 0, d, frameHeight);
    std::optional<QImage> copy = copiedPiece(frame, strip);
    if (!copy) return Update::limit();
    if (!trailing_ && trailing > 0) {
        const QImage& first = pieces_.first();
        std::optional<QImage> cut = copiedPiece(first, vertical ? QRect(0, 0, first.width(), first.height() - trailing)
                                                                : QRect(0, 0, first.width() - trailing, first.height()));
        if (!cut) return Update::limit();
        pieces_.first() = *cut;
    }
    trailing_ = trailing;

    pieces_.append(*copy);
    previous_ = frame;
    width_ = int(newWidth);
    height_ = int(newHeight);
    return Update::appended(vertical ? height_ : width_);
}

} // namespace vesk
