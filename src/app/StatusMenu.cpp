/*
 * Builds the tray menu row by row, each row pairing a text with a MenuAction. One local lambda
 * makes the plain rows: the delegate says whether a row is enabled when it is built, and performs
 * its action when it is clicked. Nothing here follows later changes, so texts and enabled states
 * hold only until the next rebuild.
 */
#include "app/StatusMenu.h"

#include "app/AppDelegate.h"
#include "app/ShortcutManager.h"
#include "capture/CaptureController.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "library/AppModel.h"
#include "pins/PinController.h"
#include "recording/Recorder.h"
#include "ui/PlainText.h"

#include <QMenu>

namespace vesk::StatusMenu {

namespace {

// The shortcut becomes part of the row's text and is not set on the QAction, so the row shows the
// keys without reacting to them.
QString withLabel(const QString& title, CaptureAction action)
{
    return title + QStringLiteral("    ") + ShortcutManager::shared().label(action);
}

} // namespace

void rebuild(QMenu* menu, AppDelegate& delegate)
{
    // Clearing drops the rows but not the submenus they opened.
    for (auto* submenu : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) submenu->deleteLater();
    // This deletes the actions the menu owns, so no pointer to a row may be kept across a rebuild.
    menu->clear();
    // The id is captured by value because each row outlives this call. The delegate is captured by
    // reference and is also the connection's context, so its destruction drops the connection.
    const auto add = [&](const QString& text, MenuAction id) {
        auto* row = menu->addAction(PlainText::label(text));
        row->setEnabled(delegate.validate(id));
        QObject::connect(row, &QAction::triggered, &delegate, [&delegate, id] { delegate.perform(id); });
    };

    // Both texts send the same id; whether a click starts or cancels is up to the delegate.
    const bool unifiedIdle = UnifiedCaptureController::shared().phase() == UnifiedCaptureController::Phase::idle;
    add(unifiedIdle ? withLabel(title(CaptureAction::allInOne), CaptureAction::allInOne)
                    : QStringLiteral("Cancel all-in-one capture"),
        MenuAction::allInOneCapture);
    menu->addSeparator();

    // The task exists from the start of a frozen capture, countdown included, until its run ends,
    // so the row can also cancel the wait.
    if (CaptureController::shared().frozenTask) {
        add(QStringLiteral("Cancel frozen capture"), MenuAction::cancelFrozenCapture);
        menu->addSeparator();
    }

    auto& model = AppModel::shared();
    if (model.recording()) {
        add(model.recordingPaused() ? QStringLiteral("Resume recording") : QStringLiteral("Pause recording"),
            MenuAction::pauseRecord);
        add(QStringLiteral("Restart take…"), MenuAction::restartRecord);
        add(QStringLiteral("Stop & save recording"), MenuAction::toggleRecord);
        menu->addSeparator();
    }
    // Without the second test, this row could stand beside "Stop & save recording", which sends
    // the same id.
    if (Recorder::shared().isPreparing() && !model.recording()) {
        add(QStringLiteral("Cancel recording setup"), MenuAction::toggleRecord);
        menu->addSeparator();
    }

    // Rows appear in the order of this table.
    const std::pair<CaptureAction, MenuAction> captureRows[] = {
        {CaptureAction::area, MenuAction::area},
        {CaptureAction::frozenArea, MenuAction::freezeArea},
        {CaptureAction::window, MenuAction::windowCapture},
        {CaptureAction::display, MenuAction::display},
        {CaptureAction::text, MenuAction::ocr},
        {CaptureAction::scroll, MenuAction::scrollCapture},
        {CaptureAction::scrollHorizontal, MenuAction::horizontalScrollCapture},
        {CaptureAction::repeatArea, MenuAction::repeatCapture},
    };
    for (const auto& [action, id] : captureRows) add(withLabel(title(action), action), id);
    menu->addSeparator();

    add(withLabel(QStringLiteral("Record display"), CaptureAction::record), MenuAction::toggleRecord);
    add(withLabel(QStringLiteral("Record window…"), CaptureAction::recordWindow), MenuAction::recordWindow);
    add(withLabel(QStringLiteral("Record area…"), CaptureAction::recordArea), MenuAction::recordArea);
    menu->addSeparator();

    add(QStringLiteral("Open library"), MenuAction::showLibrary);
    add(QStringLiteral("Report a bug…"), MenuAction::showBugReport);
    add(QStringLiteral("Recent captures"), MenuAction::showRecentCaptures);
    // The submenu becomes a child of the menu, which is how the next rebuild finds and deletes it.
    auto* pins = menu->addMenu(QStringLiteral("Pinned screenshots"));
    PinController::shared().populate(pins);
    add(QStringLiteral("Import image…"), MenuAction::importImage);
    add(QStringLiteral("Quit Vesk"), MenuAction::terminate);
}

} // namespace vesk::StatusMenu
