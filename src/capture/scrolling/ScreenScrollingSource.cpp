#include "capture/scrolling/ScreenScrollingSource.h"

#include "capture/CaptureController.h"
#include "capture/CaptureStill.h"
#include "capture/FrozenDisplayLayout.h"
#include "capture/allinone/UnifiedCaptureSource.h"
#include "capture/scrolling/ScrollingGeometry.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "platform/input/ScrollPoster.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/WindowList.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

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

// Vesk's own visible windows over the region: X11 grabs show them, so they step aside for each frame.
QList<QPointer<QWidget>> ownWindowsOver(const QRectF& region)
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && QRectF(window->frameGeometry()).intersects(region)) windows.append(window);
    }
    return windows;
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
        const std::function<bool()> notCancelled; // named: no temporary with a destructor inside co_await
        chosen = co_await CaptureController::shared().selectRegion(prompt, notCancelled);
        if (!chosen) throw CancellationError();
    }
    const QRectF area = *chosen;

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
    const ScrollingGeometry geometry(area, display->frame, display->scale, axis_);

    const QPoint corner = display->nativeRect.topLeft()
                          + QPoint(int(std::lround(geometry.rect.x() * display->scale)),
                                   int(std::lround(geometry.rect.y() * display->scale)));
    nativeRect_ = QRect(corner, QSize(geometry.pixelWidth, geometry.pixelHeight));
    region_ = area;
    // No target is no error: the capture then works by hand only.
    target_ = ScrollingTarget::select(area, ScrollingWindow::visible(), qint32(::getpid()));
}

bool ScreenScrollingSource::targetInPlace() const
{
    return target_ && target_->isVisible(ScrollingWindow::visible(), qint32(::getpid()));
}

QCoro::Task<QImage> ScreenScrollingSource::nextFrame()
{
    if (!nativeRect_ || !region_) throw VeskError(QStringLiteral("Choose a scrolling area first."));
    if (enforceTarget_ && !targetInPlace()) throw VeskError(targetLost);

    const QList<QPointer<QWidget>> inTheWay = ownWindowsOver(*region_);
    for (const QPointer<QWidget>& window : inTheWay) window->hide();
    if (!inTheWay.isEmpty()) co_await QCoro::sleepFor(40ms); // the windows below repaint
    QImage frame;
    try {
        frame = CaptureStill::screen(*nativeRect_);
    } catch (...) {
        for (const QPointer<QWidget>& window : inTheWay) {
            if (window) window->show();
        }
        throw;
    }
    for (const QPointer<QWidget>& window : inTheWay) {
        if (!window) continue;
        const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_ShowWithoutActivating); // the scrolled application keeps the keyboard
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }

    if (enforceTarget_ && !targetInPlace()) throw VeskError(targetLost);
    co_return frame;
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
    const QPointF centre = target_->region.center();
    const auto display = std::find_if(displays.begin(), displays.end(),
                                      [&](const ScreenDisplay& candidate) { return candidate.frame.contains(centre); });
    if (display == displays.end()) throw VeskError(targetLost);
    try {
        // False while a mouse button is held: this step is skipped and counts as one that moved nothing.
        poster.scroll(display->nativePoint(centre),
                      axis_ == ScrollAxis::vertical ? ScrollPoster::Direction::down : ScrollPoster::Direction::right,
                      notches);
    } catch (const PlatformError&) {
        throw VeskError(QStringLiteral("Could not start automatic scrolling. Continue manually."));
    }
}

void ScreenScrollingSource::cleanup()
{
    hidden_.restore();
    region_.reset();
    nativeRect_.reset();
    target_.reset();
    enforceTarget_ = false;
}

} // namespace vesk
