#pragma once

#include "capture/scrolling/ScrollAxis.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// Receives the frames of one scrolling capture in order, keeps a private copy of the first frame and of
// every newly revealed strip, and joins them at the end. A strip stays unsettled until a later frame shows
// its content again: a frame taken while the view redrew holds a stale band, and the next frame, disagreeing
// with it, takes its place. Matching and copying run on its own one-thread worker; the caller awaits each
// frame before handing over the next.
class ScrollAccumulator {
public:
    // What one frame did.
    struct Update {
        enum class Kind {
            appended,  // a new strip was kept; `total` is the new length along the axis
            first,     // the first frame, kept whole
            unchanged, // same content as the last accepted frame
            unmatched, // no trustworthy displacement
            limit,     // the frame or the joined result would be too large, or a copy failed
        };
        Kind kind;
        int total = 0;

        static Update appended(int total) { return {Kind::appended, total}; }
        static Update first() { return {Kind::first}; }
        static Update unchanged() { return {Kind::unchanged}; }
        static Update unmatched() { return {Kind::unmatched}; }
        static Update limit() { return {Kind::limit}; }
        bool operator==(const Update&) const = default;
    };

    explicit ScrollAccumulator(ScrollAxis axis);

    // Matches the frame against the last accepted one and keeps what it reveals. When the two disagree and
    // the last strip is unsettled, the frame is matched against the one before it instead, and replaces that
    // strip if it fits there. A frame of the background alone keeps the verdict on the frame before it
    // (`unchanged`, or `unmatched` after a refused one). Never throws; a refused frame changes nothing.
    QCoro::Task<Update> append(QImage frame);
    // The kept pieces joined in order on white. Throws the join's VeskError. Only after a kept frame.
    QCoro::Task<QImage> finish();

    // Size of the joined result so far; 0 × 0 before the first frame. Read between awaited calls only.
    int width() const { return kept_.width; }
    int height() const { return kept_.height; }
    QSize size() const { return {kept_.width, kept_.height}; }
    // Whether a later frame has shown the content of the last strip (or it is the first frame). Read between
    // awaited calls only.
    bool settled() const { return !beforeLastStrip_ || shownAgain_; }
    // Leaves out the unsettled last strip. Between awaited calls only.
    void dropUnsettled();

    // Whether a frame or a joined result of this size stays within the limits: 32,000 pixels a side and
    // 100,000,000 pixels.
    static bool withinLimits(qint64 width, qint64 height);
    // An independent copy of that part of the image; none when the part lies outside it or no bitmap of
    // its size can be made.
    static std::optional<QImage> copiedPiece(const QImage& image, const QRect& rect);

private:
    struct Kept {
        QImage previous; // the last accepted frame
        QList<QImage> pieces;
        int width = 0;
        int height = 0;
        // Lines of a fixed band at the end along the axis, found with the first strip.
        std::optional<int> trailing;
        // Lines at the start along the axis that stayed in place for the first strip (a fixed header).
        std::optional<int> leading;
        // The last shift joined. Scrolling moves by like amounts (a wheel notch, an automatic step), so it
        // decides between shifts that a repeating layout makes equally good.
        std::optional<int> shift;
    };

    Update appendNow(const QImage& frame);
    // Joins the frame to the last accepted one, or in place of an unsettled last strip.
    Update matchNow(const QImage& frame);
    // Matches against the last accepted frame; none when a displacement was found but the frames disagree, or
    // when they agree only over lines the last frame showed where the frame before it had them.
    std::optional<Update> joinNow(const QImage& frame);
    // Joins the frame to the one before the unsettled last strip, in that strip's place; none, changing
    // nothing, when it neither continues from there nor shows the same (or, for a strip shown again, when
    // it does not reach as far).
    std::optional<Update> joinBeforeLast(const QImage& frame);

    const ScrollAxis axis_;
    Kept kept_;
    // What was kept before the last strip, while a later frame may still take that strip's place.
    std::optional<Kept> beforeLastStrip_;
    // The last frame came again unchanged, so its strip counts as settled. A view can stay torn for a while,
    // though: a later frame joined to the frame before it that reaches as far still takes its place.
    bool shownAgain_ = false;
    // The last frame that showed more than the background was refused.
    bool refused_ = false;
    // A frame since the last join could have moved any distance (refused, or the background alone).
    bool unanchored_ = false;
    // Last, so it is destroyed first and waits for its job before the state goes.
    QThreadPool worker_;
};

} // namespace vesk
