#pragma once

#include "capture/HiddenWindows.h"
#include "capture/allinone/UnifiedCaptureTarget.h"
#include "capture/scrolling/ScrollAxis.h"
#include "capture/scrolling/ScrollingFrameSource.h"
#include "capture/scrolling/ScrollingTarget.h"
#include "platform/input/ScrollPoster.h"
#include "platform/screen/ScreenDisplay.h"

#include <QRect>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// Frames of a region of the screen, and automatic scroll steps posted to the other application's window
// under it. Vesk's own windows are kept out of every frame. Main thread only.
class ScreenScrollingSource : public ScrollingFrameSource {
public:
    // `selected`: the area the all-in-one capture chose, checked again against the current displays and
    // windows; none lets the user select a region now. `inheritedWindows`: Vesk's windows the caller
    // already hid, shown again with the others at the end.
    ScreenScrollingSource(ScrollAxis axis, std::optional<UnifiedCaptureTarget> selected,
                          QList<QPointer<QWidget>> inheritedWindows = {});

    QCoro::Task<> prepare() override;
    QCoro::Task<QImage> nextFrame() override;
    void advance() override;
    void cleanup() override;
    std::optional<QRectF> region() const override { return region_; }
    bool canAdvance() const override { return target_.has_value(); }
    bool regionChosen() const override { return chosen_; }

private:
    // One automatic step as posted, to be undone when steps moved the view the wrong way.
    struct Step {
        QPoint rootPixel;
        ScrollPoster::Direction direction;
        int notches;
    };

    // The region at the release of its selection, with its pixels: the first frame when they are the region's.
    struct Released {
        QRect nativeRect;
        QImage picture;
    };

    // The region's pixels on the root window, one frame's size; throws the sentence of a region that cannot
    // be captured there.
    static QRect nativeRectOf(const QRectF& area, const ScreenDisplay& display, ScrollAxis axis);
    // Takes the region as the release of its selection leaves it, before the user can scroll it: the
    // selection stays until this has ended.
    static QCoro::Task<> takeReleased(QRectF area, ScrollAxis axis, std::shared_ptr<std::optional<Released>> released);
    bool targetInPlace() const;
    ScrollPoster::Direction stepDirection();
    // Until a step has moved the content along the axis, checks each frame against the one before the
    // step; a step that moved it across the axis is scrolled back and automatic scrolling refused.
    void judgeStep(const QImage& frame);

    const ScrollAxis axis_;
    const std::optional<UnifiedCaptureTarget> selected_;
    HiddenWindows hidden_;
    std::optional<QRectF> region_;
    bool chosen_ = false;
    std::optional<QRect> nativeRect_; // root pixels of the region, exactly one frame's size
    std::optional<Released> released_;
    std::optional<ScrollingTarget> target_;
    bool enforceTarget_ = false;
    // Toolkits differ on the wheel that scrolls right: the other one is tried when a step left the view
    // exactly as it was before anything had moved.
    ScrollPoster::Direction rightward_ = ScrollPoster::Direction::right;
    bool stepMoved_ = false; // a step has moved the content along the axis
    std::vector<Step> unconfirmed_; // the steps posted while none has moved the content along the axis
    QImage latest_;     // the last frame taken
    QImage beforeStep_; // the last frame taken before the previous step
};

} // namespace vesk
