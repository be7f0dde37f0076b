/*
 * Connects the list of captures, the floating panel and the commands given in it. A command from a
 * key or a button arrives in perform, which checks the capture's file before working on it and
 * reports outcomes as notices in the shared state. Copying and saving go on as coroutines that
 * hold the controller through a QPointer, so they can outlast it. saveTask is set from the start
 * of a save until finishSave clears it, which keeps a second save from starting. Changes of
 * screens or settings lead back to position by way of the event loop.
 */
#include "quickaccess/QuickAccessController.h"

#include "capture/CaptureFileCopy.h"
#include "library/AppModel.h"
#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "library/ProposedFileName.h"
#include "library/VeskError.h"
#include "pins/PinController.h"
#include "platform/Desktop.h"
#include "platform/FilePanels.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "quickaccess/QuickAccessClipboard.h"
#include "quickaccess/QuickAccessPanel.h"
#include "quickaccess/QuickAccessView.h"
#include "ui/AppInterface.h"
#include "ui/PlainLabel.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace vesk {

namespace {

// Placement works in points with the origin at the primary screen's bottom-left corner, y upwards; Qt's
// screen space has its origin top-left, y downwards. These two are the only conversions between them.
double primaryBottom()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Adds y and height because QRect::bottom() is one less than the edge: a primary screen 1080
    // high at y 0 gives 1080, not 1079.
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

double primaryLeft()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().x() : 0;
}

// The lower edge in Qt's space becomes y here. With a primary screen 1080 high at the origin, a
// rectangle at y 50 and 300 high gets y = 1080 - 350 = 730.
QRectF placementSpace(const QRectF& rect)
{
    return QRectF(rect.x() - primaryLeft(), primaryBottom() - (rect.y() + rect.height()), rect.width(), rect.height());
}

// The same flip undoes itself: y 730 and height 300 give back 1080 - 1030 = 50. The result is
// rounded to whole pixels for the window.
QRect qtSpace(const QRectF& rect)
{
    return QRectF(rect.x() + primaryLeft(), primaryBottom() - (rect.y() + rect.height()), rect.width(), rect.height()).toRect();
}

QList<QuickAccessPlacement::Display> screenDisplays()
{
    QList<QuickAccessPlacement::Display> displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        displays.append({QuickAccessPlacement::id(screen), placementSpace(screen->geometry()), placementSpace(screen->availableGeometry())});
    }
    return displays;
}

QPointF pointer()
{
    // The middle of the pixel under the pointer, so the flip keeps it inside the display it is on.
    const QPoint at = QCursor::pos();
    // On a display 1080 high the topmost pixel row becomes y 1079.5. Without the half it would be
    // 1080, the upper edge, which the choice of display counts as outside.
    return placementSpace(QRectF(at.x() + 0.5, at.y() + 0.5, 0, 0)).topLeft();
}

// Library records name plain files; anything else is treated as a missing file.
bool plainName(const QString& name)
{
    // The name is joined to the library folder, and QDir::filePath returns an absolute name
    // unchanged, so a slash could lead out of that folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

QuickAccessController::QuickAccessController(AppModel& model, PinController* pins)
    : state(8)
    , model(model)
    , pins_(pins ? pins : &PinController::shared())
{
    const auto synchronize = [this] {
        // this->model is the member; plain model would name the constructor's parameter, which the
        // lambda does not capture.
        state.synchronize(this->model.items());
        if (state.items().isEmpty()) {
            state.setPreviewURL(std::nullopt);
            // The first run comes from the constructor, before there is a panel.
            if (panel_) panel_->hide();
        }
    };
    connect(&model, &AppModel::itemsChanged, this, synchronize);
    synchronize();
    watchScreens();
    connect(&model, &AppModel::quickAccessCornerChanged, this, &QuickAccessController::positionLater);
    connect(&model, &AppModel::quickAccessDisplayChanged, this, &QuickAccessController::positionLater);
}

QuickAccessController::~QuickAccessController()
{
    // The panel has no parent to delete it. The view goes with it as its child, before the state
    // it was made with, since members are destroyed after this body.
    delete panel_;
}

void QuickAccessController::watchScreens()
{
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &QuickAccessController::positionLater);
        connect(screen, &QScreen::availableGeometryChanged, this, &QuickAccessController::positionLater);
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    // watch is captured by copy because this function has long returned when a screen is added.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        positionLater();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QuickAccessController::positionLater);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &QuickAccessController::positionLater);
}

void QuickAccessController::show(const std::optional<CaptureItem>& item, bool activate)
{
    // Refreshed first, so that a capture just added to the model can be selected.
    state.synchronize(model.items());
    if (item) state.select(item->id);
    if (!state.selected()) return;
    // position does nothing without a panel, and it runs before the panel is shown so that the
    // panel appears in its place.
    prepare();
    position();
    // Has to be read before show(), which makes the panel visible.
    const bool shownAfresh = !panel_->isVisible();
    panel_->show();
    panel_->raise();
    // Shown afresh, the panel's focus starts on the panel itself, the preview, wherever the activation comes
    // from (a window manager's too): Space then previews, as the panel says, until the user tabs to a button.
    if (shownAfresh) panel_->setFocus(Qt::OtherFocusReason);
    if (activate) {
        panel_->activateWindow();
        panel_->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void QuickAccessController::prepare()
{
    if (!panel_) {
        panel_ = new QuickAccessPanel;
        // The callbacks are kept by the panel and the view, so they check that the controller
        // still exists instead of relying on it.
        const QPointer<QuickAccessController> self(this);
        view_ = new QuickAccessView(state, model.library(), [self](QuickAccessAction action, const std::optional<CaptureItem>& shown) {
            if (self) self->perform(action, shown);
        });
        panel_->setContent(view_);
        // A key acts on the capture selected at that moment, while the view passes along the
        // capture it was showing.
        panel_->command = [self](QuickAccessAction action) {
            if (self) self->perform(action, self->state.selected());
        };
        panel_->navigate = [self](int step) {
            if (self) self->state.advance(step);
        };
        AppInterface::shared().apply(panel_);
    }
}

std::optional<QRect> QuickAccessController::placement() const
{
    const std::optional<QuickAccessPlacement::Display> display =
        QuickAccessPlacement::display(screenDisplays(), model.quickAccessDisplay(), pointer());
    if (!display) return std::nullopt;
    // On a single 1920 × 1080 display with nothing reserved, the bottom right corner gives x =
    // 1920 - 20 - 368 = 1532 and y = 20, which becomes 1080 - 404 = 676 in Qt's space.
    return qtSpace(QuickAccessPlacement::frame(panelSize, display->visibleFrame, model.quickAccessCorner()));
}

void QuickAccessController::position()
{
    if (!panel_) return;
    // Without a display the panel keeps the frame it has.
    if (const std::optional<QRect> frame = placement()) {
        panel_->setGeometry(*frame);
        panel_->update();
    }
}

// position reads everything anew, so a burst of signals only repeats the same placement. A call
// still waiting when the controller is destroyed does not run.
void QuickAccessController::positionLater()
{
    // Settings announce a change before they store it, and screens settle after their signal: read both
    // once the event loop comes round.
    QTimer::singleShot(0, this, &QuickAccessController::position);
}

QString QuickAccessController::proposedName(const CaptureItem& item)
{
    return proposedFileName(item.title, item.isVideo ? QStringLiteral("mp4") : QStringLiteral("png"));
}

void QuickAccessController::perform(QuickAccessAction action, const std::optional<CaptureItem>& item)
{
    // Cancelling and hiding need neither a capture nor its file, so they come before those checks
    // and work even when the file is gone.
    if (action == QuickAccessAction::cancelSave) {
        if (saveTask) saveTask->cancel();
        return;
    }
    if (action == QuickAccessAction::hide) {
        state.setPreviewURL(std::nullopt);
        if (panel_) panel_->hide();
        return;
    }
    if (!item) return;
    const QString path = QDir(model.library()).filePath(item->filename);
    if (!plainName(item->filename) || !QFileInfo::exists(path)) {
        state.setNotice(item->id, QStringLiteral("This file is missing. Open the library to check its location."));
        return;
    }
    switch (action) {
    case QuickAccessAction::edit:
        if (model.onEdit) model.onEdit(*item);
        state.setPreviewURL(std::nullopt);
        if (panel_) panel_->hide();
        break;
    // The returned task can be dropped: a QCoro coroutine starts at once and runs on without its
    // handle.
    case QuickAccessAction::copy: runCopy(this, *item, path); break;
    case QuickAccessAction::save: saveCopy(*item); break;
    case QuickAccessAction::pin: {
        // A recording is not read at all and ends in the same notice as an unreadable picture.
        const std::optional<QImage> image = item->isVideo ? std::nullopt : ImageInput::read(path);
        if (!image) {
            state.setNotice(item->id, QStringLiteral("Could not open this screenshot to pin it."));
            break;
        }
        pins_->pin(*image, item->title);
        // The notice repeats the message found in the pin controller's state after the call.
        state.setNotice(item->id, pins_->state.message);
        break;
    }
    case QuickAccessAction::reveal: Platform::desktop().reveal(path); break;
    case QuickAccessAction::preview: state.setPreviewURL(QUrl::fromLocalFile(path)); break;
    // Both have returned above; they are named here only to complete the switch.
    case QuickAccessAction::hide:
    case QuickAccessAction::cancelSave: break;
    }
}

void QuickAccessController::saveCopy(const CaptureItem& item)
{
    // One save at a time: saveTask and the saving mark in the state have room for a single one.
    if (saveTask) return;
    const bool video = item.isVideo;
    PlainLabel message(video ? QStringLiteral("Save the original MP4. To include cuts, framing or editable cursor effects, choose Edit & export in Vesk.")
                             : QStringLiteral("Save a PNG of the current image. Your editable project stays in Vesk."));
    message.setMaximumLineCount(3);
    FilePanels::SaveRequest request;
    request.title = video ? QStringLiteral("Save original recording") : QStringLiteral("Save screenshot");
    request.nameFieldValue = proposedName(item);
    request.filterName = video ? QStringLiteral("MPEG-4 movie") : QStringLiteral("PNG image");
    request.allowedSuffixes = {video ? QStringLiteral("mp4") : QStringLiteral("png")};
    request.options = &message;
    const std::optional<QString> destination = Platform::filePanels().chooseSaveLocation(request);
    // The label lives on the stack, so it must leave any parent the save panel gave it, or that
    // parent would delete it as its child.
    message.setParent(nullptr);
    // Another save may have started while the panel was open.
    if (!destination || destination->isEmpty() || saveTask) return;

    state.setSavingID(item.id);
    state.removeNotice(item.id);
    // Set before runSave, which starts at once and whose end clears it; set afterwards, it could
    // outlast a save that had already ended.
    saveTask = std::make_shared<CancellableTask>();
    runSave(this, saveTask, item, QDir(model.library()).filePath(item.filename), *destination, model.library());
}

// Static and with parameters by value, because the coroutine keeps its own copies across the wait,
// when the caller's references may no longer hold.
QCoro::Task<> QuickAccessController::runSave(QPointer<QuickAccessController> controller, std::shared_ptr<CancellableTask> task,
                                             CaptureItem item, QString source, QString destination, QString library)
{
    // Shared by the connection and the worker, so it lives as long as either. It is atomic because
    // the worker reads it while the cancel request sets it.
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    connect(task.get(), &CancellableTask::cancelRequested, task.get(), [cancelled] { cancelled->store(true); });
    QCoro::Task<> copying = inBackground([source, destination, library, cancelled] {
        CaptureFileCopy::write(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination), QUrl::fromLocalFile(library),
                               [cancelled] { return cancelled->load(); });
    });
    // Keeps the error past the catch block, so success and failure go through the same finishSave
    // call; null means the copy succeeded.
    std::exception_ptr failure;
    try {
        co_await std::move(copying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (controller) controller->finishSave(item, destination, failure);
    // Runs even when the controller is gone. finishSave has dropped the controller's reference by
    // then, and the parameter here keeps the task alive.
    task->finish();
}

QCoro::Task<> QuickAccessController::runCopy(QPointer<QuickAccessController> controller, CaptureItem item, QString source)
{
    QCoro::Task<std::optional<QString>> copying = QuickAccessClipboard::copy(item, std::move(source));
    const std::optional<QString> sentence = co_await std::move(copying);
    // No sentence means a later clipboard change took over, so no notice claims a copy.
    if (controller && sentence) controller->state.setNotice(item.id, *sentence);
}

void QuickAccessController::finishSave(const CaptureItem& item, const QString& destination, const std::exception_ptr& failure)
{
    if (!failure) {
        state.setNotice(item.id, QStringLiteral("Saved %1.").arg(QFileInfo(destination).fileName()));
        model.setStatus(QStringLiteral("Saved a copy of %1.").arg(item.title));
    } else {
        try {
            // Rethrown only to sort it by type. Handlers are tried in order, so a cancel gets its
            // own notice and leaves the application's status alone.
            std::rethrow_exception(failure);
        } catch (const CancellationError&) {
            state.setNotice(item.id, QStringLiteral("Save cancelled. Your library copy is safe."));
        } catch (const std::exception& error) {
            const QString sentence = describe(error);
            state.setNotice(item.id, QStringLiteral("Couldn’t save: %1").arg(sentence));
            model.setStatus(sentence);
            model.setIsBusy(false);
        }
    }
    // Ends the saving mark after success, cancel or error alike, and clearing saveTask lets the
    // next save start.
    state.setSavingID(std::nullopt);
    saveTask = nullptr;
}

} // namespace vesk
