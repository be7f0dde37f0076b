#include "capture/scrolling/ScrollAccumulator.h"

#include "capture/scrolling/ScrollMatcher.h"
#include "library/ImageTools.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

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
    const QFuture<Update> job = QtConcurrent::run(&worker_, [this, frame] { return appendNow(frame); });
    co_return co_await job;
}

QCoro::Task<QImage> ScrollAccumulator::finish()
{
    struct Outcome {
        QImage image;
        std::exception_ptr error;
    };
    // The error travels back by hand: a failed QFuture reports itself cancelled.
    const QFuture<Outcome> job = QtConcurrent::run(&worker_, [this] {
        try {
            return Outcome{ImageTools::combine(pieces_, axis_ == ScrollAxis::vertical, 0), nullptr};
        } catch (...) {
            return Outcome{{}, std::current_exception()};
        }
    });
    const Outcome outcome = co_await job;
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return outcome.image;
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

    const std::optional<int> moved = ScrollMatcher::displacement(previous_, frame, axis_);
    if (!moved) return Update::unmatched();
    if (*moved <= 0) return Update::unchanged();

    const int d = *moved;
    const bool vertical = axis_ == ScrollAxis::vertical;
    const qint64 newWidth = vertical ? width_ : qint64(width_) + d;
    const qint64 newHeight = vertical ? qint64(height_) + d : height_;
    if (!withinLimits(newWidth, newHeight)) return Update::limit();
    // The strip is the frame's last d pixels along the axis.
    const QRect strip = vertical ? QRect(0, frameHeight - d, frameWidth, d) : QRect(frameWidth - d, 0, d, frameHeight);
    std::optional<QImage> copy = copiedPiece(frame, strip);
    if (!copy) return Update::limit();

    pieces_.append(*copy);
    previous_ = frame;
    width_ = int(newWidth);
    height_ = int(newHeight);
    return Update::appended(vertical ? height_ : width_);
}

} // namespace vesk
