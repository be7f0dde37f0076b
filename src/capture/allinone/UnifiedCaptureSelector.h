#pragma once

#include "capture/FrozenDisplay.h"
#include "capture/allinone/UnifiedCaptureModel.h"
#include "capture/allinone/UnifiedCaptureOptions.h"
#include "capture/allinone/UnifiedCaptureRequest.h"
#include "capture/allinone/UnifiedCaptureScene.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QKeyEvent;

namespace vesk {

class CancellableTask;
class SelectionPanel;
class SelectionView;

// The all-in-one overlay: one panel per frozen display showing its still, with the selection view and the
// toolbar, all working on one overlay model. It hands back the confirmed request, or none when the user
// cancels, and closes everything exactly once. It watches the display layout while it is up.
class UnifiedCaptureSelector : public QObject {
    Q_OBJECT
public:
    using LayoutReader = std::function<QList<FrozenDisplay>()>;

    // `currentLayout` reads the live display layout; `showMagnifier` is the loupe setting.
    explicit UnifiedCaptureSelector(bool showMagnifier, LayoutReader currentLayout = defaultLayout());
    ~UnifiedCaptureSelector() override;

    static LayoutReader defaultLayout();

    // Shows the overlay and resumes with the confirmed request, or none when it was cancelled, also through
    // `task`. Throws CancellationError when `task` is cancelled before the overlay shows, VeskError when the
    // layout differs from the scene's or changes while the overlay is up, and the layout reader's errors.
    QCoro::Task<std::optional<UnifiedCaptureRequest>> choose(UnifiedCaptureScene scene, UnifiedCaptureOptions options,
                                                             CancellableTask* task = nullptr);

    // Whether a choice runs that has not ended yet.
    bool choosing() const { return bool(completion_); }
    // Ends the running choice; only the first call of a choice counts.
    void finish(std::optional<UnifiedCaptureRequest> request);
    void finish(std::exception_ptr failure);

    // While a choice runs: the panels in screen order, and the overlay model.
    const QList<QPointer<SelectionPanel>>& panels() const { return panels_; }
    UnifiedCaptureModel* model() const { return model_; }

private:
    struct Result {
        std::optional<UnifiedCaptureRequest> request;
        std::exception_ptr failure;
    };

    void show(const UnifiedCaptureScene& scene);
    void end(Result result);
    void confirm();
    bool keyPressed(QKeyEvent* event);
    // Finishes with a failure when the live layout can no longer be read or differs; true while it holds.
    bool layoutHolds();
    SelectionView* makeView(const FrozenDisplay& display, const QImage& still);
    static void update(SelectionView& view, const FrozenDisplay& display, const UnifiedCaptureModel& model);
    void updateViews();
    void keyboardTo(SelectionPanel* panel);

    QList<QPointer<SelectionPanel>> panels_;
    QList<std::pair<FrozenDisplay, QPointer<SelectionView>>> views_;
    std::function<void(Result)> completion_;
    QPointer<UnifiedCaptureModel> model_;
    QList<FrozenDisplay> displays_;
    QList<QMetaObject::Connection> observers_;
    const LayoutReader currentLayout_;
    const bool showMagnifier_;
    QPointer<SelectionPanel> keyboardPanel_;
};

} // namespace vesk
