/*
 * Holds the user's unconfirmed choice and turns clicks, drags and mode changes into a target and,
 * once it validates, a request. The operations go through the setters, which emit the Qt signals,
 * and then call notify() so that the overlay redraws after the whole change. Nothing derived is
 * cached: request() and hint() are worked out anew from the current kind, scope, target and
 * options.
 */
#include "capture/allinone/UnifiedCaptureModel.h"

#include <algorithm>
#include <cmath>

namespace vesk {

UnifiedCaptureModel::UnifiedCaptureModel(QList<FrozenDisplay> displays, QList<UnifiedCaptureWindow> windows,
                                         UnifiedCaptureOptions options, QObject* parent)
    : QObject(parent)
    , options_(options)
    , displays_(std::move(displays))
    , windows_(std::move(windows))
{
}

void UnifiedCaptureModel::setKind(UnifiedCaptureKind kind)
{
    kind_ = kind;
    Q_EMIT kindChanged();
}

void UnifiedCaptureModel::setScope(UnifiedCaptureScope scope)
{
    scope_ = scope;
    Q_EMIT scopeChanged();
}

void UnifiedCaptureModel::setTarget(const std::optional<UnifiedCaptureTarget>& target)
{
    target_ = target;
    Q_EMIT targetChanged();
}

void UnifiedCaptureModel::setOptions(const UnifiedCaptureOptions& options)
{
    options_ = options;
    Q_EMIT optionsChanged();
    notify();
}

void UnifiedCaptureModel::notify() const
{
    if (changed) changed();
}

void UnifiedCaptureModel::chooseKind(UnifiedCaptureKind kind)
{
    setKind(kind);
    // A window or display target cannot be scrolled, so it is dropped with its scope. An area
    // target survives a change of kind, and request() then validates it under the new kind.
    if (kind == UnifiedCaptureKind::scrolling && scope_ != UnifiedCaptureScope::area) {
        setScope(UnifiedCaptureScope::area);
        setTarget(std::nullopt);
    }
    notify();
}

void UnifiedCaptureModel::chooseScope(UnifiedCaptureScope scope)
{
    if (kind_ == UnifiedCaptureKind::scrolling && scope != UnifiedCaptureScope::area) return;
    // Choosing the current scope again keeps the target; a real change clears it, as it belongs to
    // the old scope.
    if (scope_ == scope) return;
    setScope(scope);
    setTarget(std::nullopt);
    notify();
}

std::optional<UnifiedCaptureWindow> UnifiedCaptureModel::window(QPointF at) const
{
    // The list runs front to back, so the first hit is the window the user sees at that point.
    const auto found = std::find_if(windows_.cbegin(), windows_.cend(),
                                    [&](const UnifiedCaptureWindow& window) { return window.frame.contains(at); });
    if (found == windows_.cend()) return std::nullopt;
    return *found;
}

void UnifiedCaptureModel::pick(QPointF at, const FrozenDisplay& display)
{
    if (!displays_.contains(display) || !display.frame.contains(at)) return;
    if (scope_ == UnifiedCaptureScope::window) {
        const std::optional<UnifiedCaptureWindow> picked = window(at);
        // A click beside all listed windows clears the target. In area scope a click changes
        // nothing here, since areas come through select().
        setTarget(picked ? std::optional(UnifiedCaptureTarget::window(*picked)) : std::nullopt);
    } else if (scope_ == UnifiedCaptureScope::display) {
        setTarget(UnifiedCaptureTarget::display(display));
    }
    notify();
}

void UnifiedCaptureModel::select(const QRectF& rect, const FrozenDisplay& display)
{
    if (scope_ != UnifiedCaptureScope::area) return;
    const UnifiedCaptureTarget area = UnifiedCaptureTarget::area(display, rect);
    try {
        area.validate(displays_, windows_);
    } catch (const std::exception&) {
        return;  // a drag off its display or under a pixel leaves the previous target
    }
    setTarget(area);
    notify();
}

std::optional<UnifiedCaptureRequest> UnifiedCaptureModel::request() const
{
    // Being set does not make a target confirmable: an area kept from a screenshot may be too
    // small for a recording, which validate() reports by throwing.
    if (!target_) return std::nullopt;
    UnifiedCaptureRequest request{kind_, *target_, options_};
    try {
        request.validate();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return request;
}

QString UnifiedCaptureModel::hint() const
{
    if (!target_) {
        if (kind_ == UnifiedCaptureKind::scrolling) {
            return QStringLiteral("Drag around scrollable content. Leave out fixed headers and sidebars.");
        }
        switch (scope_) {
        case UnifiedCaptureScope::window:
            return QStringLiteral("Click a window, then confirm. S, V, T or G switches mode.");
        case UnifiedCaptureScope::display:
            return QStringLiteral("Click the display you want, then confirm.");
        case UnifiedCaptureScope::area:
            break;
        }
        // The button's label is lowercased into the sentence: "Drag an area, then choose capture
        // screenshot."
        return QStringLiteral("Drag an area, then choose %1.").arg(unifiedCaptureKindConfirmTitle(kind_).toLower());
    }
    if (!request()) {
        return kind_ == UnifiedCaptureKind::scrolling ? QStringLiteral("Choose a larger area for scrolling.")
                                                      : QStringLiteral("Choose a larger area for recording.");
    }
    if (const auto* area = target_->asArea()) {
        // Points times scale, rounded: 300.5 × 200 points at scale 1.5 read as 451 × 300 px.
        return QStringLiteral("%1 × %2 px selected · Drag again to replace")
            .arg(qint64(std::round(area->rect.width() * area->display.scale)))
            .arg(qint64(std::round(area->rect.height() * area->display.scale)));
    }
    if (const auto* display = target_->asDisplay()) {
        return QStringLiteral("%1 × %2 px display selected").arg(display->pixelWidth).arg(display->pixelHeight);
    }
    // Neither an area nor a display, so the target must be a window.
    const UnifiedCaptureWindow& window = *target_->asWindow();
    return QStringLiteral("%1 · %2").arg(window.application,
                                         window.title.isEmpty() ? QStringLiteral("Untitled window") : window.title);
}

} // namespace vesk
