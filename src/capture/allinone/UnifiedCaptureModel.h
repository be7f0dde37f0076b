#pragma once

#include "capture/FrozenDisplay.h"
#include "capture/allinone/UnifiedCaptureKind.h"
#include "capture/allinone/UnifiedCaptureOptions.h"
#include "capture/allinone/UnifiedCaptureRequest.h"
#include "capture/allinone/UnifiedCaptureScope.h"
#include "capture/allinone/UnifiedCaptureTarget.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

namespace vesk {

// The all-in-one overlay's choice in progress, shared by the overlays of every display and their toolbars.
// While the kind is scrolling the operations keep the scope at area. Main thread only.
class UnifiedCaptureModel : public QObject {
    Q_OBJECT
public:
    UnifiedCaptureModel(QList<FrozenDisplay> displays, QList<UnifiedCaptureWindow> windows,
                        UnifiedCaptureOptions options, QObject* parent = nullptr);

    // Direct writes publish but do not call `changed`.
    UnifiedCaptureKind kind() const { return kind_; }
    void setKind(UnifiedCaptureKind kind);
    UnifiedCaptureScope scope() const { return scope_; }
    void setScope(UnifiedCaptureScope scope);
    const std::optional<UnifiedCaptureTarget>& target() const { return target_; }
    void setTarget(const std::optional<UnifiedCaptureTarget>& target);

    // Every write publishes and then calls `changed`.
    const UnifiedCaptureOptions& options() const { return options_; }
    void setOptions(const UnifiedCaptureOptions& options);

    const QList<FrozenDisplay>& displays() const { return displays_; }
    const QList<UnifiedCaptureWindow>& windows() const { return windows_; }

    // Set by the overlay: it must redraw.
    std::function<void()> changed;

    void chooseKind(UnifiedCaptureKind kind);
    void chooseScope(UnifiedCaptureScope scope);
    // The front-most listed window under a global point.
    std::optional<UnifiedCaptureWindow> window(QPointF at) const;
    // A click at a global point on a display of the layout.
    void pick(QPointF at, const FrozenDisplay& display);
    // A finished drag in area scope; ignored unless it is a valid area of the layout.
    void select(const QRectF& rect, const FrozenDisplay& display);

    // The confirmable request: a target is set and the request validates.
    std::optional<UnifiedCaptureRequest> request() const;
    // The overlay's one-line hint.
    QString hint() const;

Q_SIGNALS:
    void kindChanged();
    void scopeChanged();
    void targetChanged();
    void optionsChanged();

private:
    void notify() const;

    UnifiedCaptureKind kind_ = UnifiedCaptureKind::screenshot;
    UnifiedCaptureScope scope_ = UnifiedCaptureScope::area;
    std::optional<UnifiedCaptureTarget> target_;
    UnifiedCaptureOptions options_;
    const QList<FrozenDisplay> displays_;
    const QList<UnifiedCaptureWindow> windows_;
};

} // namespace vesk
