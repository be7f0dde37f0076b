#pragma once

#include "library/CancellableTask.h"
#include "library/CaptureItem.h"
#include "quickaccess/QuickAccessAction.h"
#include "quickaccess/QuickAccessPlacement.h"
#include "quickaccess/QuickAccessState.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace vesk {

class AppModel;
class PinController;
class QuickAccessPanel;
class QuickAccessView;

// Drives the floating "Recent captures" panel: keeps its state in step with the library, makes the panel
// once, puts it in the chosen corner of the chosen display, and carries out its commands: edit, copy, save
// a copy, pin, show in the file manager, preview, hide and cancel a running save. Main thread only; the
// file copy of a save runs on a worker.
class QuickAccessController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF panelSize{368, 384};

    // Pins go to the given controller, or to the application's.
    explicit QuickAccessController(AppModel& model, PinController* pins = nullptr);
    ~QuickAccessController() override;

    QuickAccessState state;
    AppModel& model;
    // The running save-a-copy, if any; the quit check refuses to quit while it is set.
    std::shared_ptr<CancellableTask> saveTask;

    // Shows the panel with the capture (the newest when none is given or it is not among the recent ones),
    // without taking the keyboard unless `activate`. With an empty library nothing is made or shown.
    void show(const std::optional<CaptureItem>& item, bool activate);
    // Makes the panel without showing it, so that the first capture after start only has to show it.
    void prepare();
    // Carries out a command of the panel for the capture.
    void perform(QuickAccessAction action, const std::optional<CaptureItem>& item);

    // The panel, once prepared or once a `show` has had something to show.
    QuickAccessPanel* panel() const { return panel_; }
    QuickAccessView* view() const { return view_; }
    // The panel's frame on the screens as they are now, in Qt's screen space; none without displays.
    std::optional<QRect> placement() const;

    // The name a save panel proposes for a copy of the capture.
    static QString proposedName(const CaptureItem& item);

private:
    void position();
    void positionLater();
    void watchScreens();
    void saveCopy(const CaptureItem& item);
    void finishSave(const CaptureItem& item, const QString& destination, const std::exception_ptr& failure);
    static QCoro::Task<> runCopy(QPointer<QuickAccessController> controller, CaptureItem item, QString source);
    static QCoro::Task<> runSave(QPointer<QuickAccessController> controller, std::shared_ptr<CancellableTask> task,
                                 CaptureItem item, QString source, QString destination, QString library);

    PinController* pins_;
    QuickAccessPanel* panel_ = nullptr;
    QuickAccessView* view_ = nullptr;
};

} // namespace vesk
