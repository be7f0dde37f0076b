#pragma once

#include "app/MenuAction.h"
#include "library/CaptureItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>

class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QWidget;

namespace vesk {

class EditorDocument;
class MenuActions;
class QuickAccessController;
class RecordingPanel;
class VeskWindow;

// The hub of the application: launch, menus, status item, windows and editors, quitting, shortcut
// dispatch and opened files. One instance per process, on the main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { now, cancel };

    // An open image editor: its window and the document it edits.
    struct ImageEditor {
        QPointer<VeskWindow> window;
        std::shared_ptr<EditorDocument> doc;
    };

    AppDelegate();
    ~AppDelegate() override;

    // The delegate once it has launched; null before.
    static AppDelegate* shared();

    QPointer<VeskWindow> mainWindow;
    // The floating recording controls, made once and shown and hidden by the recorder.
    QPointer<RecordingPanel> recordingWindow;
    QSystemTrayIcon* statusItem = nullptr;
    QPointer<VeskWindow> cloudWindow;
    QPointer<VeskWindow> bugReportWindow;
    // The open editors by library item id.
    std::map<QUuid, ImageEditor> editors;
    std::map<QUuid, QPointer<VeskWindow>> recordingEditors;
    std::map<QUuid, QMetaObject::Connection> editorObservers;
    bool waitingForFrozenCaptureToQuit = false;
    bool waitingForUnifiedCaptureToQuit = false;
    bool waitingForStillsToQuit = false;
    bool waitingForLibraryToQuit = false;
    bool waitingForRecordingToQuit = false;
    bool waitingForScrollingToQuit = false;

    // Brings the application up, with the test canvas open in an editor when asked.
    void applicationDidFinishLaunching(bool testCanvas);
    // Launching Vesk again while it runs shows the library.
    void reopen();

    // Menus.
    void installMainMenu();
    void installStatusItem();
    void rebuildMenu(QMenu* menu);
    MenuActions& menuActions() { return *menuActions_; }
    bool validate(MenuAction action) const;
    // Runs a menu command when it is enabled now.
    void perform(MenuAction action);
    void about();

    // Windows and editors.
    void showLibrary();
    void showCloud();
    void showBugReport();
    QuickAccessController& quickAccess();
    void showRecentCaptures();
    void edit(const CaptureItem& item);

    // Quitting: every way to quit asks here; only an accepted quit ends the event loop.
    void requestTerminate();
    // A quit the system asks for (SIGTERM at logout or shutdown): nobody is there to answer a question, so
    // every check takes its safe answer: an edit that cannot be saved is kept, an export cancelled, a
    // transfer abandoned, a copy or scrolling capture under way finished first.
    void requestTerminateBySystem();
    TerminateReply shouldTerminate(bool bySystem = false);
    void willTerminate();

    // Shortcut dispatch and opened files.
    void shortcut(std::uint32_t id);
    void toggleRecord();
    void cancelFrozenCapture();
    void open(const QList<QUrl>& urls);

private:
    RecordingPanel* recordingPanel();
    void showSingleWindow(QPointer<VeskWindow>& slot, QWidget* (*content)(), const QSize& size, const QString& title);
    void prepareWindow(VeskWindow* window);
    void observeEditor(VeskWindow* window, const QUuid& id);
    void togglePins();
    void terminate(bool bySystem);

    std::unique_ptr<MenuActions> menuActions_;
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<QuickAccessController> quickAccess_;
    bool checkingQuit_ = false;
    bool systemQuitPending_ = false;
    // The system asked to quit and the quit has not gone through yet: every retry of a quit, the user's
    // that was waiting as well, is the system's.
    bool systemQuitAsked_ = false;
};

} // namespace vesk
