#include "app/AppDelegate.h"

#include "app/Fixture.h"
#include "app/MenuActions.h"
#include "app/RecordingPanel.h"
#include "app/ShortcutManager.h"
#include "app/ShortcutSettings.h"
#include "app/StatusMenu.h"
#include "capture/CaptureController.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "capture/scrolling/ScrollingCapture.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorWindow.h"
#include "editor/document/EditorDocument.h"
#include "editor/tools/LocalHighlightDetector.h"
#include "library/AppModel.h"
#include "library/InBackground.h"
#include "library/VeskError.h"
#include "pins/PinController.h"
#include "platform/AlertDismissal.h"
#include "platform/Alerts.h"
#include "platform/ImageInput.h"
#include "platform/input/InputEventClock.h"
#include "platform/media/PulseAudioSource.h"
#include "platform/Platform.h"
#include "quickaccess/QuickAccessController.h"
#include "recording/Recorder.h"
#include "recording/RecordingRecovery.h"
#include "recording/RecordingWorkFolder.h"
#include "sharing/BugReportModel.h"
#include "sharing/BugReportView.h"
#include "sharing/CloudModel.h"
#include "sharing/CloudView.h"
#include "ui/AppInterface.h"
#include "ui/FocusIndicator.h"
#include "ui/WindowLayering.h"
#include "ui/Brand.h"
#include "ui/VeskWindow.h"
#include "ui/WindowRegistry.h"
#include "videoeditor/model/MediaPreviewPlayer.h"
#include "videoeditor/model/RecordingExportJobs.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/RecordingEditorWindow.h"
#include "windows/LibraryView.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <array>
#include <exception>
#include <functional>
#include <memory>

namespace vesk {

namespace {

AppDelegate* sharedDelegate = nullptr;

// Asks to quit again from the event loop, as the quit that waited was asked: a quit the system asked for
// stays one that asks nobody.
void quitAgain(AppDelegate* delegate, bool bySystem)
{
    QTimer::singleShot(0, delegate, bySystem ? &AppDelegate::requestTerminateBySystem : &AppDelegate::requestTerminate);
}

// The waits of the quit checks. Each ends by asking to quit again.
QCoro::Task<> quitAfterUnifiedCapture(QPointer<AppDelegate> delegate, bool bySystem)
{
    co_await UnifiedCaptureController::shared().cancelAndWait();
    if (!delegate) co_return;
    delegate->waitingForUnifiedCaptureToQuit = false;
    quitAgain(delegate, bySystem);
}

QCoro::Task<> quitAfterFrozenCapture(QPointer<AppDelegate> delegate, bool bySystem)
{
    co_await CaptureController::shared().cancelFrozenCaptureAndWait();
    if (!delegate) co_return;
    delegate->waitingForFrozenCaptureToQuit = false;
    quitAgain(delegate, bySystem);
}

QCoro::Task<> quitAfterStills(QPointer<AppDelegate> delegate, bool bySystem)
{
    co_await CaptureController::shared().finishStills();
    if (!delegate) co_return;
    delegate->waitingForStillsToQuit = false;
    quitAgain(delegate, bySystem);
}

QCoro::Task<> quitAfterCopy(QPointer<AppDelegate> delegate, std::shared_ptr<CancellableTask> copy)
{
    co_await copy->ended();
    if (delegate) quitAgain(delegate, true);
}

// A system quit's wait for work it told to finish (a scrolling capture, a recording): Vesk quits once the model
// says it ended, the capture or the take being in the library by then.
QCoro::Task<> quitOnceEnded(QPointer<AppDelegate> delegate, std::function<bool()> busy, void (AppModel::*ended)())
{
    while (busy()) co_await qCoro(&AppModel::shared(), ended);
    if (delegate) quitAgain(delegate, true);
}

// The scrolling capture is finished and saved. The user quits again once it is in the library; after a quit the
// system asked for nobody is there to, and Vesk quits by itself.
QCoro::Task<> quitAfterScrolling(QPointer<AppDelegate> delegate, bool bySystem)
{
    co_await ScrollingCapture::shared().finishForQuit();
    if (!delegate) co_return;
    delegate->waitingForScrollingToQuit = false;
    if (bySystem) quitOnceEnded(delegate, [] { return AppModel::shared().scrolling(); }, &AppModel::scrollingChanged);
}

QCoro::Task<> quitAfterRecordingPrepared(QPointer<AppDelegate> delegate, bool bySystem)
{
    Recorder& recorder = Recorder::shared();
    while (recorder.isPreparing()) co_await qCoro(&recorder, &Recorder::preparationEnded);
    if (!delegate) co_return;
    delegate->waitingForRecordingToQuit = false;
    quitAgain(delegate, bySystem);
}

// What a quit that waits for captures says; saving a large one takes seconds.
const QString quitWaitsSentence = QStringLiteral("Vesk will quit once your captures are saved.");

// The library's changes tell their end more than once (a run of handed files ends after its last commit): a
// plain connection, dropped once the model is done saving. Meanwhile the library window says why Vesk is still
// there, again after each capture that is saved before the last (its own sentence comes first).
void quitOnceSaved(AppDelegate* delegate, bool bySystem)
{
    AppModel& model = AppModel::shared();
    model.setStatus(quitWaitsSentence);
    delegate->showLibrary();
    auto connections = std::make_shared<std::array<QMetaObject::Connection, 2>>();
    (*connections)[0] = QObject::connect(&model, &AppModel::itemsChanged, delegate, [] {
        if (AppModel::shared().saving()) AppModel::shared().setStatus(quitWaitsSentence);
    }, Qt::QueuedConnection);
    (*connections)[1] = QObject::connect(&model, &AppModel::savingChanged, delegate, [delegate, bySystem, connections] {
        if (AppModel::shared().saving()) return;
        for (const QMetaObject::Connection& connection : *connections) QObject::disconnect(connection);
        delegate->waitingForLibraryToQuit = false;
        quitAgain(delegate, bySystem);
    });
}

// Adds the start-up test canvas to the library and opens it.
QCoro::Task<> openTestCanvas(QPointer<AppDelegate> delegate)
{
    AppModel& model = AppModel::shared();
    try {
        QCoro::Task<CaptureItem> adding = model.add(Fixture::make(), QStringLiteral("Vesk test canvas"), false, std::nullopt);
        const CaptureItem item = co_await std::move(adding);
        if (delegate) delegate->edit(item);
    } catch (const std::exception& error) {
        model.setStatus(describe(error));
        model.setIsBusy(false);
    }
}

QCoro::Task<> quitAfterExports(QPointer<AppDelegate> delegate, bool bySystem)
{
    co_await RecordingExportJobs::shared().cancelAndWait();
    if (delegate) quitAgain(delegate, bySystem);
}

QCoro::Task<> quitAfterTransfers(QPointer<AppDelegate> delegate, bool bySystem)
{
    auto& cloud = CloudModel::shared();
    const auto download = std::exchange(cloud.downloadTask, nullptr);
    if (download) download->cancel();
    co_await cloud.finishUploads(true);
    if (download) co_await download->ended();
    if (delegate) quitAgain(delegate, bySystem);
}

// Reads the capture off the main thread while its window already shows, then hands the window its document.
QCoro::Task<> openEditor(QPointer<AppDelegate> delegate, QPointer<EditorWindow> window, CaptureItem item, QString path,
                         QString projectPath)
{
    auto reading = [path, projectPath] { return EditorDocument::read(path, projectPath); };
    QCoro::Task<EditorDocument::Opened> read = inBackground(std::move(reading), &EditorDocument::fileThreads());
    EditorDocument::Opened opened = co_await std::move(read);
    if (!delegate || !window) co_return;
    // A picture that turned out not to decode opens no editor, as one whose file is no picture at all.
    if (!opened.project && opened.image.isNull()) {
        window->close();
        co_return;
    }
    const QUuid id = item.id;
    auto document = std::make_shared<EditorDocument>(std::move(opened), std::move(item), std::make_shared<LocalHighlightDetector>());
    // A large capture's editor takes a while to build and a while to lay out in the shown window: each in a
    // turn of its own keeps the main thread answering in between. The second comes on a timer, behind the
    // input and the timers that are due, where a queued call would run straight after the first.
    window->prepare(document);
    const auto editor = delegate->editors.find(id);
    if (editor != delegate->editors.end() && editor->second.window == window) editor->second.doc = std::move(document);
    QTimer::singleShot(1, window, [window] { window->attach(); });
}

// A new editor window waits on the X server three times: while its native window is made (the server takes in
// the icon then), while it shows, and for its first paint, which the server's first expose asks for at once. On
// a busy machine each takes a good part of 100 ms, so each has a turn of its own. The turns follow each other
// on a timer: queued calls run back to back, where a timer waits behind the input and the timers that are due.
void showInTurns(EditorWindow* window)
{
    // A window closed before it showed (its capture did not decode) stays hidden.
    auto* turns = new QObject(window);
    QObject::connect(window, &VeskWindow::willClose, turns, &QObject::deleteLater);
    QTimer::singleShot(1, turns, [window, turns] {
        window->winId();
        QTimer::singleShot(1, turns, [window, turns] {
            window->setUpdatesEnabled(false);
            window->bringToFront();
            QTimer::singleShot(1, turns, [window, turns] {
                window->setUpdatesEnabled(true);
                turns->deleteLater();
            });
        });
    });
}

// Asks to quit again once an editor that saves for this quit has closed; an editor that stays open ends it.
void quitWhenClosed(AppDelegate* delegate, EditorWindow* window, bool bySystem)
{
    QObject::connect(window, &EditorWindow::closeSettled, delegate, [delegate, bySystem](bool closed) {
        if (closed) quitAgain(delegate, bySystem);
    }, Qt::SingleShotConnection);
}

// The file name without its last extension; a name whose only dot leads it keeps it.
QWidget* makeLibraryView()
{
    auto* view = new LibraryView(AppModel::shared(), ShortcutManager::shared());
    view->shortcutSettings = [] { return new ShortcutSettings(ShortcutManager::shared()); };
    // The rows of the sidebar that open the shell's windows do nothing until the delegate has launched.
    view->onRecentCaptures = [] {
        if (auto* delegate = AppDelegate::shared()) delegate->showRecentCaptures();
    };
    view->onCloud = [] {
        if (auto* delegate = AppDelegate::shared()) delegate->showCloud();
    };
    view->onBugReport = [] {
        if (auto* delegate = AppDelegate::shared()) delegate->showBugReport();
    };
    return view;
}

QWidget* makeCloudView()
{
    return new CloudView(CloudModel::shared());
}

QWidget* makeBugReportView()
{
    return new BugReportView(BugReportModel::shared());
}

} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    if (sharedDelegate != this) return;
    sharedDelegate = nullptr;
    auto& recorder = Recorder::shared();
    recorder.openControls = nullptr;
    recorder.closeControls = nullptr;
    if (recordingWindow) recordingWindow->deleteLater();
}

AppDelegate* AppDelegate::shared()
{
    return sharedDelegate;
}

void AppDelegate::applicationDidFinishLaunching(bool testCanvas)
{
    sharedDelegate = this;
    WindowLayering::install();
    FocusIndicator::install();
    AppInterface::shared().applyToApplication();
    // Every new window hands the X server its icon in each size before it shows: the usual sizes up to 256
    // pixels weigh a third of one 512-pixel picture, which the server took tens of milliseconds to take in.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(Brand::image(size, true, false)));
    QApplication::setWindowIcon(icon);
    installMainMenu();
    installStatusItem();
    auto& shortcuts = ShortcutManager::shared();
    connect(&shortcuts, &ShortcutManager::shortcutPressed, this, [this](int id) { shortcut(std::uint32_t(id)); });
    shortcuts.install();
    // After the hot keys, so it sees each event before they act on it.
    InputEventClock::install();

    auto& model = AppModel::shared();
    // The shortcuts are stored at every start: settings that cannot be written are said now, before changes
    // are made that would be lost at quit.
    if (const std::exception_ptr failure = shortcuts.storeFailure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            model.settingsWriteFailed(error);
        }
    }
    const QPointer<AppDelegate> self(this);
    model.onShowLibrary = [self] {
        if (self) self->showLibrary();
    };
    // A capture comes in a turn that has put it on the clipboard and in the library already: its editor window
    // shows in the next one.
    model.onEdit = [self](const CaptureItem& item) {
        QTimer::singleShot(0, self, [self, item] {
            if (self) self->edit(item);
        });
    };
    model.onQuickAccess = [self](const CaptureItem& item) {
        if (self) self->quickAccess().show(item, false);
    };
    CloudModel::shared().onShowCloud = [self] {
        if (self) self->showCloud();
    };
    auto& recorder = Recorder::shared();
    recorder.openControls = [self](QRectF recorded) -> QWidget* {
        if (!self) return nullptr;
        // The recorder counts from the first screen's corner, Qt from the desktop's.
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (!screens.isEmpty()) recorded.translate(screens.first()->geometry().topLeft());
        RecordingPanel* panel = self->recordingPanel();
        panel->showBeside(recorded);
        return panel;
    };
    recorder.closeControls = [self] {
        if (self && self->recordingWindow) self->recordingWindow->hide();
    };
    // Once start-up is done, the controls and the quick-access panel are made ready and the encoders primed,
    // each in a turn of its own, so that a press or the first capture only has to show them.
    QTimer::singleShot(0, this, [self] {
        if (self) self->recordingPanel()->prepare();
    });
    QTimer::singleShot(0, this, [self] {
        if (self) self->quickAccess().prepare();
    });
    QTimer::singleShot(0, this, [] { Recorder::shared().primeEncoding(); });

    showLibrary();
    PinController::shared().restore();
    // Whatever a recording cut short by a crash left behind goes into the library now.
    RecordingRecovery::run(model, RecordingWorkFolder::places());

    if (testCanvas) openTestCanvas(this);
}

RecordingPanel* AppDelegate::recordingPanel()
{
    if (!recordingWindow) recordingWindow = new RecordingPanel(AppModel::shared());
    return recordingWindow;
}

void AppDelegate::reopen()
{
    showLibrary();
}

// Menus

void AppDelegate::installMainMenu()
{
    menuActions_ = std::make_unique<MenuActions>(*this);
}

void AppDelegate::installStatusItem()
{
    statusMenu_ = std::make_unique<QMenu>();
    statusItem = new QSystemTrayIcon(this);
    // Panels on X11 do not tint template images: the mint mark on its dark tile stands out on light and dark
    // panels alike.
    statusItem->setIcon(QIcon(QPixmap::fromImage(Brand::image(19, true, false, qApp->devicePixelRatio()))));
    statusItem->setToolTip(QStringLiteral("Vesk — Capture more."));
    statusItem->setContextMenu(statusMenu_.get());
    connect(statusMenu_.get(), &QMenu::aboutToShow, this, [this] { rebuildMenu(statusMenu_.get()); });
    // The menu is the quickest way to any capture, so every click opens it; trays open the context menu
    // themselves only on a right-click.
    connect(statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick) {
            statusMenu_->popup(QCursor::pos());
        }
    });
    rebuildMenu(statusMenu_.get());
    // Shown even without a tray on the desktop: Qt puts the icon into a tray that starts later.
    statusItem->show();
}

void AppDelegate::rebuildMenu(QMenu* menu)
{
    StatusMenu::rebuild(menu, *this);
}

namespace {

// The standard editing actions go to the focused widget or the nearest of its parents that has the slot, as
// a responder chain would take them; with none the action is off.
QWidget* editTarget(const char* slot)
{
    const QByteArray signature = QByteArray(slot) + "()";
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0) return widget;
        if (widget->isWindow()) break;
    }
    return nullptr;
}

const char* editSlot(MenuAction action)
{
    switch (action) {
    case MenuAction::cut: return "cut";
    case MenuAction::copy: return "copy";
    case MenuAction::paste: return "paste";
    case MenuAction::selectAll: return "selectAll";
    default: return nullptr;
    }
}

} // namespace

bool AppDelegate::validate(MenuAction action) const
{
    const auto& model = AppModel::shared();
    const auto quietForCapture = [&] {
        return !CaptureController::shared().isCapturing() && Recorder::shared().isIdle() && !model.scrolling();
    };
    switch (action) {
    case MenuAction::allInOneCapture:
        return UnifiedCaptureController::shared().phase() != UnifiedCaptureController::Phase::idle || quietForCapture();
    case MenuAction::cancelFrozenCapture: return CaptureController::shared().frozenTask != nullptr;
    case MenuAction::freezeArea: return quietForCapture();
    case MenuAction::showRecentCaptures: return !model.items().isEmpty();
    case MenuAction::cut:
    case MenuAction::copy:
    case MenuAction::selectAll: return editTarget(editSlot(action)) != nullptr;
    case MenuAction::paste:
        // The editor canvas takes pictures only; other widgets paste what they paste.
        if (const auto* canvas = qobject_cast<const EditorCanvas*>(QApplication::focusWidget())) return canvas->canPaste();
        return editTarget("paste") != nullptr;
    case MenuAction::pauseRecord:
    case MenuAction::restartRecord:
        return model.recording() && !model.finalizingRecording() && !model.recordingTransition();
    default: return true;
    }
}

void AppDelegate::perform(MenuAction action)
{
    if (!validate(action)) return;
    auto& capture = CaptureController::shared();
    switch (action) {
    case MenuAction::about: about(); break;
    case MenuAction::showLibrary: showLibrary(); break;
    case MenuAction::showRecentCaptures: showRecentCaptures(); break;
    case MenuAction::terminate: requestTerminate(); break;
    case MenuAction::performClose:
        if (auto* window = QApplication::activeWindow()) window->close();
        break;
    case MenuAction::cut:
    case MenuAction::copy:
    case MenuAction::paste:
    case MenuAction::selectAll:
        if (QWidget* target = editTarget(editSlot(action))) QMetaObject::invokeMethod(target, editSlot(action));
        break;
    case MenuAction::allInOneCapture: UnifiedCaptureController::shared().toggle(); break;
    case MenuAction::freezeArea: capture.run(CaptureMode::frozenArea); break;
    case MenuAction::area: capture.run(CaptureMode::area); break;
    case MenuAction::windowCapture: capture.run(CaptureMode::window); break;
    case MenuAction::display: capture.run(CaptureMode::display); break;
    case MenuAction::ocr: capture.run(CaptureMode::text); break;
    case MenuAction::repeatCapture: capture.run(CaptureMode::repeatArea); break;
    case MenuAction::scrollCapture: ScrollingCapture::shared().start(ScrollAxis::vertical, false); break;
    case MenuAction::horizontalScrollCapture: ScrollingCapture::shared().start(ScrollAxis::horizontal, false); break;
    case MenuAction::importImage: AppModel::shared().importImages(); break;
    case MenuAction::cancelFrozenCapture: cancelFrozenCapture(); break;
    case MenuAction::toggleRecord: toggleRecord(); break;
    case MenuAction::pauseRecord: Recorder::shared().pauseOrResume(); break;
    case MenuAction::restartRecord: Recorder::shared().requestRestart(); break;
    case MenuAction::recordWindow: Recorder::shared().start(RecordingMode::window); break;
    case MenuAction::recordArea: Recorder::shared().start(RecordingMode::area); break;
    case MenuAction::showBugReport: showBugReport(); break;
    }
}

void AppDelegate::about()
{
    Platform::alerts().run(Alert{
        QStringLiteral("Vesk"),
        QStringLiteral("Version 1.0.0\nNative Linux capture studio.\nCaptures stay on your computer unless you choose to share."),
        {},
        Brand::image(128, true, false),
    });
}

// Windows and editors

void AppDelegate::prepareWindow(VeskWindow* window)
{
    window->setMenuBar(menuActions_->buildMenuBar(window));
    AppInterface::shared().apply(window);
}

void AppDelegate::showSingleWindow(QPointer<VeskWindow>& slot, QWidget* (*content)(), const QSize& size,
                                   const QString& title)
{
    if (!slot) {
        auto* window = new VeskWindow;
        window->setWindowTitle(title);
        // The menu bar first: content that fits itself to the screen counts it as taken.
        prepareWindow(window);
        window->setCentralWidget(content());
        window->centre(size);
        slot = window;
    }
    slot->bringToFront();
}

void AppDelegate::showLibrary()
{
    showSingleWindow(mainWindow, makeLibraryView, QSize(1190, 790), QStringLiteral("Vesk"));
}

void AppDelegate::showCloud()
{
    showSingleWindow(cloudWindow, makeCloudView, QSize(760, 640), QStringLiteral("Vesk · Cloud"));
}

void AppDelegate::showBugReport()
{
    showSingleWindow(bugReportWindow, makeBugReportView, QSize(570, 610), QStringLiteral("Vesk · Report a bug"));
}

QuickAccessController& AppDelegate::quickAccess()
{
    if (!quickAccess_) quickAccess_ = std::make_unique<QuickAccessController>(AppModel::shared());
    return *quickAccess_;
}

void AppDelegate::showRecentCaptures()
{
    quickAccess().show(std::nullopt, true);
}

void AppDelegate::edit(const CaptureItem& item)
{
    const auto editor = editors.find(item.id);
    if (editor != editors.end() && editor->second.window) {
        editor->second.window->bringToFront();
        return;
    }
    const auto recordingEditor = recordingEditors.find(item.id);
    if (recordingEditor != recordingEditors.end() && recordingEditor->second) {
        recordingEditor->second->bringToFront();
        return;
    }

    const QDir library(AppModel::shared().library());
    const auto path = library.filePath(item.filename);
    VeskWindow* window = nullptr;
    EditorWindow* imageEditor = nullptr;
    if (item.isVideo) {
        auto model = std::make_shared<VideoEditorModel>(path, std::make_unique<MediaPreviewPlayer>());
        window = new RecordingEditorWindow(item, std::move(model), false);
        recordingEditors[item.id] = window;
    } else {
        QFile file;
        if (!ImageInput::openRegularFile(file, QFile::encodeName(path)) || !QImageReader(&file).canRead()) return;
        // The window shows while the capture decodes, which takes a while for a large one.
        imageEditor = new EditorWindow(item.title, nullptr);
        window = imageEditor;
        editors[item.id] = ImageEditor{window, nullptr};
        openEditor(this, imageEditor, item, path, library.filePath(item.idText() + QStringLiteral(".vesk")));
    }
    prepareWindow(window);
    if (imageEditor) showInTurns(imageEditor);
    else window->bringToFront();
    observeEditor(window, item.id);
    WindowRegistry::shared().keep(window);
}

void AppDelegate::observeEditor(VeskWindow* window, const QUuid& id)
{
    editorObservers[id] = connect(window, &VeskWindow::willClose, this, [this, id] {
        QTimer::singleShot(0, this, [this, id] {
            const auto editor = editors.find(id);
            if (editor != editors.end()) {
                const auto document = editor->second.doc;
                editors.erase(editor);
                if (document) document->cancelPixelOperation();
            } else {
                recordingEditors.erase(id);
            }
            const auto observer = editorObservers.find(id);
            if (observer == editorObservers.end()) return;
            disconnect(observer->second);
            editorObservers.erase(observer);
        });
    });
}

// Quitting

void AppDelegate::requestTerminate()
{
    terminate(false);
}

void AppDelegate::requestTerminateBySystem()
{
    systemQuitAsked_ = true;
    if (checkingQuit_) {
        // An earlier quit's question is open and nobody may be there to answer it: it is dismissed, and this
        // quit follows once that check has returned.
        systemQuitPending_ = true;
        if (QWidget* question = QApplication::activeModalWidget()) question->close();
        return;
    }
    terminate(true);
}

void AppDelegate::terminate(bool bySystem)
{
    // Alerts run nested event loops; a quit asked meanwhile waits for the one being checked.
    if (checkingQuit_) return;
    checkingQuit_ = true;
    const auto reply = shouldTerminate(bySystem || systemQuitAsked_);
    checkingQuit_ = false;
    if (systemQuitPending_ && reply != TerminateReply::now) {
        systemQuitPending_ = false;
        QTimer::singleShot(0, this, &AppDelegate::requestTerminateBySystem);
    }
    if (reply != TerminateReply::now) return;
    systemQuitAsked_ = false;
    // Every editor has saved for this quit. Qt's quit closes the visible windows once more, and each editor
    // would save again (or, failing, stop the quit it agreed to): hidden, they are left alone.
    for (const auto& [id, editor] : editors) {
        if (editor.window) editor.window->hide();
    }
    for (const auto& [id, window] : recordingEditors) {
        if (window) window->hide();
    }
    QCoreApplication::quit();
}

AppDelegate::TerminateReply AppDelegate::shouldTerminate(bool bySystem)
{
    // A take asked for while the last one is saved is not started for a quit.
    Recorder::shared().withdrawQueuedStart();
    auto& model = AppModel::shared();
    auto& alerts = Platform::alerts();

    if (UnifiedCaptureController::shared().phase() != UnifiedCaptureController::Phase::idle) {
        if (!waitingForUnifiedCaptureToQuit) {
            waitingForUnifiedCaptureToQuit = true;
            quitAfterUnifiedCapture(this, bySystem);
        }
        return TerminateReply::cancel;
    }

    if (CaptureController::shared().frozenTask) {
        if (!waitingForFrozenCaptureToQuit) {
            waitingForFrozenCaptureToQuit = true;
            quitAfterFrozenCapture(this, bySystem);
        }
        return TerminateReply::cancel;
    }

    // A screenshot pressed is the user's capture: every one is taken and then saved below, but an area still
    // being chosen is cancelled.
    if (CaptureController::shared().takingStills()) {
        if (!waitingForStillsToQuit) {
            waitingForStillsToQuit = true;
            model.setStatus(quitWaitsSentence);
            quitAfterStills(this, bySystem);
        }
        return TerminateReply::cancel;
    }

    if (const std::shared_ptr<CancellableTask> copy = quickAccess().saveTask) {
        // Nobody is there to answer: the copy runs to its end (a cancel would only throw it away once
        // written), and the quit follows.
        if (bySystem) {
            quitAfterCopy(this, copy);
            return TerminateReply::cancel;
        }
        alerts.run(Alert{QStringLiteral("A capture is still being saved"),
                         QStringLiteral("Keep Vesk open until the copy finishes, or cancel it in Recent captures. "
                                        "Your library original is safe."),
                         {},
                         {}});
        return TerminateReply::cancel;
    }

    if (auto& recorder = Recorder::shared(); recorder.isPreparing() && !model.recording()) {
        // A take not yet recording is cancelled, whatever of it is on the disk: the quit waits for the preparation
        // to end, with its controls, and goes on.
        recorder.cancelPreparation();
        if (!waitingForRecordingToQuit) {
            waitingForRecordingToQuit = true;
            quitAfterRecordingPrepared(this, bySystem);
        }
        return TerminateReply::cancel;
    }

    if (model.scrolling()) {
        if (!waitingForScrollingToQuit) {
            waitingForScrollingToQuit = true;
            quitAfterScrolling(this, bySystem);
        }
        return TerminateReply::cancel;
    }

    if (model.recording()) {
        // Nobody is there to stop it at a logout: the take is stopped where it is and saved, then Vesk quits.
        if (bySystem) {
            if (!model.finalizingRecording()) Recorder::shared().session().stop();
            quitOnceEnded(this, [] { return AppModel::shared().recording(); }, &AppModel::recordingChanged);
            return TerminateReply::cancel;
        }
        if (!model.finalizingRecording()) {
            alerts.run(Alert{QStringLiteral("Finish your recording first"),
                             QStringLiteral("Stop the recording from the Vesk controls or the tray so Vesk can save the video."), {}, {}});
            return TerminateReply::cancel;
        }
        Alert saving{QStringLiteral("Your recording is being saved"),
                     QStringLiteral("Keep Vesk open until your video appears in the library."), {}, {}};
        // It closes once the save has ended: the take's end is told a moment before its video goes into the
        // library, so the library is looked at a turn later.
        saving.dismissal = std::make_shared<AlertDismissal>();
        const auto ended = [&model, dismissal = saving.dismissal.get()] {
            if (!model.finalizingRecording() && !model.saving()) dismissal->dismiss();
        };
        for (const auto signal : {&AppModel::finalizingRecordingChanged, &AppModel::savingChanged}) {
            QObject::connect(&model, signal, saving.dismissal.get(), ended, Qt::QueuedConnection);
        }
        alerts.run(saving);
        return TerminateReply::cancel;
    }

    // At a quit the system asked for, exports are cancelled (leaving no partial file) and transfers
    // abandoned without a question.
    if (RecordingExportJobs::shared().running()) {
        if (bySystem) {
            quitAfterExports(this, true);
            return TerminateReply::cancel;
        }
        const auto answer = alerts.run(Alert{
            QStringLiteral("A recording is still exporting"),
            QStringLiteral("Keep Vesk open to finish, or cancel the export and quit. Your original recording stays unchanged."),
            {QStringLiteral("Keep exporting"), QStringLiteral("Cancel exports & quit")},
            {}});
        if (answer == 1) quitAfterExports(this, false);
        return TerminateReply::cancel;
    }

    const auto& cloud = CloudModel::shared();
    if (!cloud.tasks.empty() || cloud.downloadTask) {
        if (bySystem) {
            quitAfterTransfers(this, true);
            return TerminateReply::cancel;
        }
        const auto answer = alerts.run(Alert{
            QStringLiteral("Cloud transfers are still in progress"),
            QStringLiteral("Keep Vesk open to finish, or cancel uploads and downloads and quit. Your existing files are safe."),
            {QStringLiteral("Keep transferring"), QStringLiteral("Cancel transfers & quit")},
            {}});
        if (answer == 1) quitAfterTransfers(this, false);
        return TerminateReply::cancel;
    }

    // The library changes asked for so far are finished first; opened files not yet begun are left out and
    // named at the next start.
    model.stopAddingImageFiles();
    if (model.saving()) {
        if (!waitingForLibraryToQuit) {
            waitingForLibraryToQuit = true;
            quitOnceSaved(this, bySystem);
        }
        return TerminateReply::cancel;
    }

    // Each editor saves, or asks, before the quit goes on; a refusal keeps every editor open. An editor
    // that is still writing closes when it is done, and the quit is asked again then.
    for (const auto& [id, editor] : editors) {
        auto* window = qobject_cast<EditorWindow*>(editor.window.data());
        if (!window || !(bySystem ? window->prepareToQuitUnattended() : window->prepareToClose())) {
            if (window && window->closesWhenSaved()) quitWhenClosed(this, window, bySystem);
            return TerminateReply::cancel;
        }
    }
    for (const auto& [id, window] : recordingEditors) {
        auto* editor = qobject_cast<RecordingEditorWindow*>(window.data());
        if (!editor || !(bySystem ? editor->prepareToQuitUnattended() : editor->prepareToClose())) {
            return TerminateReply::cancel;
        }
    }

    auto& pins = PinController::shared();
    // At a quit the system asked for, a layout that cannot be saved stays as it was last saved.
    if (pins.flush() || bySystem) return TerminateReply::now;
    const auto answer = alerts.run(Alert{QStringLiteral("Your pin layout could not be saved"),
                                         pins.state.message,
                                         {QStringLiteral("Keep Vesk open"), QStringLiteral("Quit without saving layout")},
                                         {}});
    return answer == 1 ? TerminateReply::now : TerminateReply::cancel;
}

void AppDelegate::willTerminate()
{
    // A sound server that does not answer keeps no request of a take waiting, and so no thread, past the quit.
    media::PulseAudioSource::abandonStarts();
    PinController::shared().shutdown();
    AppModel::shared().saveSettings();
    AppModel::shared().finishSaving();
    AppModel::shared().noteUnaddedImageFiles();
}

// Shortcut dispatch and opened files

void AppDelegate::shortcut(std::uint32_t id)
{
    auto& capture = CaptureController::shared();
    auto& recorder = Recorder::shared();
    switch (id) {
    case 1: capture.run(CaptureMode::area); break;
    case 2: capture.run(CaptureMode::window); break;
    case 3: capture.run(CaptureMode::display); break;
    case 4: capture.run(CaptureMode::text); break;
    case 5: toggleRecord(); break;
    case 6: ScrollingCapture::shared().start(ScrollAxis::vertical, false); break;
    case 7: capture.run(CaptureMode::repeatArea); break;
    case 8: recorder.start(RecordingMode::window); break;
    case 9: recorder.start(RecordingMode::area); break;
    case 10: ScrollingCapture::shared().start(ScrollAxis::horizontal, false); break;
    case 11: recorder.pauseOrResume(); break;
    case 12: capture.run(CaptureMode::frozenArea); break;
    case 13: togglePins(); break;
    case 14: PinController::shared().unlockAll(); break;
    case 15: UnifiedCaptureController::shared().toggle(); break;
    default: break;
    }
}

void AppDelegate::togglePins()
{
    auto& pins = PinController::shared();
    if (pins.allHidden()) pins.showAll();
    else pins.hideAll();
}

void AppDelegate::toggleRecord()
{
    auto& recorder = Recorder::shared();
    const bool recording = AppModel::shared().recording();
    if (recorder.isPreparing() && !recording) recorder.cancelPreparation();
    else if (recorder.startQueued()) recorder.withdrawQueuedStart();
    // Once the take is stopped, a press asks for the next one.
    else if (!recording || recorder.session().stopTaken()) recorder.start(RecordingMode::display);
    else recorder.session().stop();
}

void AppDelegate::cancelFrozenCapture()
{
    auto& capture = CaptureController::shared();
    if (!capture.frozenTask) return;
    capture.frozenTask->cancel();
    if (capture.selector) capture.selector->finish(std::nullopt);
}

void AppDelegate::open(const QList<QUrl>& urls)
{
    AppModel::shared().addImageFiles(urls);
}

} // namespace vesk
