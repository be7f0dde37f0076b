#include "capture/scrolling/ScreenScrollingSource.h"

#include "capture/CaptureController.h"
#include "capture/CaptureStill.h"
#include "capture/FrozenDisplayLayout.h"
#include "capture/allinone/UnifiedCaptureSource.h"
#include "capture/scrolling/ScrollMatcher.h"
#include "capture/scrolling/ScrollingGeometry.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/ScreenGrabber.h"
#include "platform/screen/WindowList.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <utility>

#include <unistd.h>

namespace vesk {

namespace {

using namespace std::chrono_literals;

const QString targetLost = QStringLiteral(
    "The selected window moved, closed, or is covered. Restore it and retry, or choose Done to save the content "
    "already joined.");

// A wheel notch scrolls about 60 pixels in common toolkits (Qt: 3 lines of 20); a step of 24 to 240 points
// becomes 1 to 4 notches. The matcher measures the real shift, so the exact length does not matter.
constexpr double pointsPerNotch = 60;

// Where a step scrolls: the wheel goes to whatever lies under the pointer, so the point is one of the
// region that none of Vesk's windows covers (the controls may overlap a region as large as the screen).
QPointF scrollPoint(const QRectF& region)
{
    const auto uncovered = [](QPointF point) {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        return std::none_of(windows.begin(), windows.end(), [&](const QWidget* window) {
            return window->isVisible() && QRectF(window->frameGeometry()).contains(point);
        });
    };
    if (uncovered(region.center())) return region.center();
    for (int row = 1; row < 8; ++row) {
        for (int column = 1; column < 8; ++column) {
            const QPointF point(region.left() + region.width() * column / 8, region.top() + region.height() * row / 8);
            if (uncovered(point)) return point;
        }
    }
    return region.center();
}

} // namespace

ScreenScrollingSource::ScreenScrollingSource(ScrollAxis axis, std::optional<UnifiedCaptureTarget> selected,
                                             QList<QPointer<QWidget>> inheritedWindows)
    : axis_(axis)
    , selected_(std::move(selected))
    , hidden_(std::move(inheritedWindows))
{
}

QCoro::Task<> ScreenScrollingSource::prepare()
{
    hidden_.hide();
    co_await QCoro::sleepFor(200ms);

    const UnifiedCaptureTarget::Area* selectedArea = selected_ ? selected_->asArea() : nullptr;
    std::optional<QRectF> chosen;
    if (selectedArea) chosen = selectedArea->rect;
    if (!chosen) {
        const QString prompt = axis_ == ScrollAxis::vertical
                                   ? QStringLiteral("Select scrollable content · Leave out fixed headers")
                                   : QStringLiteral("Select scrollable content · Leave out fixed sidebars");
        // Named: no temporary with a destructor inside co_await.
        const std::function<bool()> notCancelled;
        // Filled before the selection ends; a cancelled selection may end first, and leaves it behind.
        auto released = std::make_shared<std::optional<Released>>();
        const std::function<QCoro::Task<>(const QRectF&)> atRelease = [this, released](const QRectF& area) {
            chosen_ = true;
            return takeReleased(area, axis_, released);
        };
        chosen = co_await CaptureController::shared().selectRegion(prompt, notCancelled, atRelease);
        if (!chosen) throw CancellationError();
        released_ = std::move(*released);
    }
    const QRectF area = *chosen;
    // Vesk's windows over the region (pins, quick access) stay off it until the end: X11 frames would show
    // them, and a scroll step would reach them instead of the scrolled window.
    hidden_.hideOver(area);
    co_await QCoro::sleepFor(100ms); // the windows below repaint

    const QList<ScreenDisplay> displays = Platform::displayList().displays();
    if (selected_) {
        selected_->validate(FrozenDisplayLayout::current(),
                            UnifiedCaptureSource::windows(Platform::windowList().windows(), displays));
    }
    // A chosen area stays on the display it was chosen on; a region selected now goes to the first display
    // that holds it.
    const FrozenDisplay* chosenDisplay = selectedArea ? &selectedArea->display : selected_ ? selected_->asDisplay() : nullptr;
    const auto display = std::find_if(displays.begin(), displays.end(), [&](const ScreenDisplay& candidate) {
        if (!chosenDisplay) return candidate.frame.contains(area);
        return candidate.id == chosenDisplay->id && exactlyEqual(candidate.frame, chosenDisplay->frame);
    });
    if (display == displays.end()) throw VeskError(QStringLiteral("Keep the entire scrolling area on one display."));
    nativeRect_ = nativeRectOf(area, *display, axis_);
    if (released_ && released_->nativeRect != *nativeRect_) released_.reset();
    region_ = area;
    // No target is no error: the capture then works by hand only.
    target_ = ScrollingTarget::select(area, ScrollingWindow::visible(), qint32(::getpid()));
}

QRect ScreenScrollingSource::nativeRectOf(const QRectF& area, const ScreenDisplay& display, ScrollAxis axis)
{
    const ScrollingGeometry geometry(area, display.frame, display.scale, axis);
    const QPoint corner = display.nativeRect.topLeft()
                          + QPoint(int(std::lround(geometry.rect.x() * display.scale)),
                                   int(std::lround(geometry.rect.y() * display.scale)));
    return QRect(corner, QSize(geometry.pixelWidth, geometry.pixelHeight));
}

QCoro::Task<> ScreenScrollingSource::takeReleased(QRectF area, ScrollAxis axis,
                                                  std::shared_ptr<std::optional<Released>> released)
{
    // The selection still covers the region: only a grab built from the windows' own pictures sees below
    // it. Elsewhere the first frame is taken once the selection is gone, as every later one is.
    try {
        if (!Platform::screenGrabber().composes()) co_return;
        const QList<ScreenDisplay> displays = Platform::displayList().displays();
        const auto display = std::find_if(displays.begin(), displays.end(),
                                          [&](const ScreenDisplay& candidate) { return candidate.frame.contains(area); });
        if (display == displays.end()) co_return;
        const QRect pixels = nativeRectOf(area, *display, axis);
        QImage picture = co_await CaptureStill::screen(pixels);
        *released = Released{pixels, std::move(picture)};
    } catch (const std::exception&) {
        // prepare() finds and reports what is wrong with the region; a failed grab leaves the live frames.
    }
}

bool ScreenScrollingSource::targetInPlace() const
{
    return target_ && target_->isVisible(ScrollingWindow::visible(), qint32(::getpid()));
}

QCoro::Task<QImage> ScreenScrollingSource::nextFrame()
{
    if (!nativeRect_ || !region_) throw VeskError(QStringLiteral("Choose a scrolling area first."));
    if (released_) {
        // What a scroll right after the release moved away is in this one, and later frames join below it.
        latest_ = std::exchange(released_, std::nullopt)->picture;
        co_return latest_;
    }
    if (enforceTarget_ && !targetInPlace()) throw VeskError(targetLost);

    QImage frame = co_await CaptureStill::screen(*nativeRect_);
    if (enforceTarget_ && !targetInPlace()) throw VeskError(targetLost);
    judgeStep(frame);
    latest_ = frame;
    co_return frame;
}

void ScreenScrollingSource::judgeStep(const QImage& frame)
{
    if (stepMoved_ || unconfirmed_.empty() || beforeStep_.isNull()) return;
    if (ScrollMatcher::displacement(beforeStep_, frame, axis_).value_or(0) > 0) {
        stepMoved_ = true;
        unconfirmed_.clear();
        beforeStep_ = QImage();
        return;
    }
    // Shift and the wheel scroll some views (an xterm) down, not right: that is no way to scroll this view.
    const ScrollAxis across = axis_ == ScrollAxis::vertical ? ScrollAxis::horizontal : ScrollAxis::vertical;
    const bool movedAcross = ScrollMatcher::displacement(beforeStep_, frame, across).value_or(0) > 0
                             || ScrollMatcher::displacement(frame, beforeStep_, across).value_or(0) > 0;
    if (!movedAcross) return;
    // Every step since the start, last first: a slow view may show the step that moved it only after the next.
    const std::vector<Step> steps = std::exchange(unconfirmed_, {});
    beforeStep_ = QImage();
    try {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            Platform::scrollPoster().scroll(step->rootPixel, target_->window.id, ScrollPoster::reverse(step->direction),
                                            step->notches);
        }
    } catch (const PlatformError&) {
        // The sentence below says what matters: automatic scrolling cannot go on.
    }
    throw VeskError(QStringLiteral("Automatic scrolling is unavailable for this view. You can still scroll manually."));
}

ScrollPoster::Direction ScreenScrollingSource::stepDirection()
{
    if (axis_ == ScrollAxis::vertical) return ScrollPoster::Direction::down;
    if (!stepMoved_ && !unconfirmed_.empty() && !beforeStep_.isNull() && !latest_.isNull()
        && ScrollMatcher::displacement(beforeStep_, latest_, axis_) == 0) {
        rightward_ = rightward_ == ScrollPoster::Direction::right ? ScrollPoster::Direction::shiftedRight
                                                                  : ScrollPoster::Direction::right;
    }
    return rightward_;
}

void ScreenScrollingSource::advance()
{
    ScrollPoster& poster = Platform::scrollPoster();
    if (!poster.available()) {
        throw VeskError(QStringLiteral("Automatic scrolling needs the X server's XTest extension, which is not "
                                       "available. You can also continue manually."));
    }
    if (!targetInPlace()) throw VeskError(targetLost);
    enforceTarget_ = true;

    const int step = target_->step(axis_);
    const int notches = std::clamp(int(std::lround(step / pointsPerNotch)), 1, 4);
    const QList<ScreenDisplay> displays = Platform::displayList().displays();
    const QPointF point = scrollPoint(target_->region);
    const auto display = std::find_if(displays.begin(), displays.end(),
                                      [&](const ScreenDisplay& candidate) { return candidate.frame.contains(point); });
    if (display == displays.end()) throw VeskError(targetLost);
    const ScrollPoster::Direction direction = stepDirection();
    if (!stepMoved_) beforeStep_ = latest_;
    try {
        // False while a mouse button is held or another window is under the point: this step is skipped
        // and counts as one that moved nothing.
        if (poster.scroll(display->nativePoint(point), target_->window.id, direction, notches) && !stepMoved_) {
            unconfirmed_.push_back({display->nativePoint(point), direction, notches});
        }
    } catch (const PlatformError&) {
        throw VeskError(QStringLiteral("Could not start automatic scrolling. Continue manually."));
    }
}

void ScreenScrollingSource::cleanup()
{
    hidden_.restore();
    region_.reset();
    chosen_ = false;
    nativeRect_.reset();
    released_.reset();
    target_.reset();
    enforceTarget_ = false;
    rightward_ = ScrollPoster::Direction::right;
    stepMoved_ = false;
    unconfirmed_.clear();
    latest_ = QImage();
    beforeStep_ = QImage();
}

} // namespace vesk
