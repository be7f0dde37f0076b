#pragma once

#include "library/CameraOverlayOptions.h"
#include "library/CaptureItem.h"
#include "library/CapturePresentation.h"
#include "library/ImageExportOptions.h"
#include "library/InBackground.h"
#include "library/LibraryStore.h"
#include "library/QuickAccessCorner.h"
#include "library/RecognitionBacklog.h"
#include "library/RecordingElapsed.h"
#include "library/SerialWorker.h"
#include "platform/Clipboard.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace vesk {

class UserDefaults;

// A published property: a getter, a setter that announces a change through <name>Changed, and the field.
#define VESK_PUBLISHED(Type, name, setter) \
public: \
    const Type& name() const { return name##_; } \
    void setter(const Type& value) \
    { \
        if (name##_ == value) return; \
        name##_ = value; \
        Q_EMIT name##Changed(); \
    } \
\
private: \
    Type name##_

// The one application-wide model: the library, the status line, the persisted settings, the flags through
// which the capture and recording controllers tell the views what they do, and the hooks to the shell.
// Main thread only.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<vesk::CaptureItem> items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(std::optional<QString> recoveryFolder READ recoveryFolder WRITE setRecoveryFolder NOTIFY recoveryFolderChanged)
    Q_PROPERTY(std::optional<QString> keptRecordingFolder READ keptRecordingFolder WRITE setKeptRecordingFolder NOTIFY keptRecordingFolderChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool screenAccess READ screenAccess WRITE setScreenAccess NOTIFY screenAccessChanged)
    Q_PROPERTY(bool scrolling READ scrolling WRITE setScrolling NOTIFY scrollingChanged)
    Q_PROPERTY(bool frozenCaptureActive READ frozenCaptureActive WRITE setFrozenCaptureActive NOTIFY frozenCaptureActiveChanged)
    Q_PROPERTY(QString frozenCaptureStatus READ frozenCaptureStatus WRITE setFrozenCaptureStatus NOTIFY frozenCaptureStatusChanged)
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY recordingChanged)
    Q_PROPERTY(bool preparingRecording READ preparingRecording WRITE setPreparingRecording NOTIFY preparingRecordingChanged)
    Q_PROPERTY(bool finalizingRecording READ finalizingRecording WRITE setFinalizingRecording NOTIFY finalizingRecordingChanged)
    Q_PROPERTY(std::optional<QUuid> cameraPreviewID READ cameraPreviewID WRITE setCameraPreviewID NOTIFY cameraPreviewIDChanged)
    Q_PROPERTY(QString recordingSource READ recordingSource WRITE setRecordingSource NOTIFY recordingSourceChanged)
    Q_PROPERTY(bool recordingPaused READ recordingPaused WRITE setRecordingPaused NOTIFY recordingPausedChanged)
    Q_PROPERTY(bool recordingTransition READ recordingTransition WRITE setRecordingTransition NOTIFY recordingTransitionChanged)
    Q_PROPERTY(int recordingTake READ recordingTake WRITE setRecordingTake NOTIFY recordingTakeChanged)
    Q_PROPERTY(std::optional<int> recordingRestartCountdown READ recordingRestartCountdown WRITE setRecordingRestartCountdown NOTIFY recordingRestartCountdownChanged)
    Q_PROPERTY(vesk::RecordingElapsed recordingElapsed READ recordingElapsed WRITE setRecordingElapsed NOTIFY recordingElapsedChanged)
    Q_PROPERTY(int captureDelay READ captureDelay WRITE setCaptureDelay NOTIFY captureDelayChanged)
    Q_PROPERTY(bool includeCursor READ includeCursor WRITE setIncludeCursor NOTIFY includeCursorChanged)
    Q_PROPERTY(bool systemAudio READ systemAudio WRITE setSystemAudio NOTIFY systemAudioChanged)
    Q_PROPERTY(bool microphone READ microphone WRITE setMicrophone NOTIFY microphoneChanged)
    Q_PROPERTY(bool cleanDesktop READ cleanDesktop WRITE setCleanDesktop NOTIFY cleanDesktopChanged)
    Q_PROPERTY(bool showMenuBar READ showMenuBar WRITE setShowMenuBar NOTIFY showMenuBarChanged)
    Q_PROPERTY(QString captureBackground READ captureBackground WRITE setCaptureBackground NOTIFY captureBackgroundChanged)
    Q_PROPERTY(QString captureBackgroundName READ captureBackgroundName WRITE setCaptureBackgroundName NOTIFY captureBackgroundNameChanged)
    Q_PROPERTY(bool importingBackground READ importingBackground WRITE setImportingBackground NOTIFY importingBackgroundChanged)
    Q_PROPERTY(QString windowBackground READ windowBackground WRITE setWindowBackground NOTIFY windowBackgroundChanged)
    Q_PROPERTY(double windowPadding READ windowPadding WRITE setWindowPadding NOTIFY windowPaddingChanged)
    Q_PROPERTY(double windowRadius READ windowRadius WRITE setWindowRadius NOTIFY windowRadiusChanged)
    Q_PROPERTY(bool windowShadow READ windowShadow WRITE setWindowShadow NOTIFY windowShadowChanged)
    Q_PROPERTY(bool hideNotificationBanners READ hideNotificationBanners WRITE setHideNotificationBanners NOTIFY hideNotificationBannersChanged)
    Q_PROPERTY(int recordingFPS READ recordingFPS WRITE setRecordingFPS NOTIFY recordingFPSChanged)
    Q_PROPERTY(bool showRecordingClicks READ showRecordingClicks WRITE setShowRecordingClicks NOTIFY showRecordingClicksChanged)
    Q_PROPERTY(bool editableRecordingCursor READ editableRecordingCursor WRITE setEditableRecordingCursor NOTIFY editableRecordingCursorChanged)
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled WRITE setCameraEnabled NOTIFY cameraEnabledChanged)
    Q_PROPERTY(QString cameraDeviceID READ cameraDeviceID WRITE setCameraDeviceID NOTIFY cameraDeviceIDChanged)
    Q_PROPERTY(vesk::CameraOverlayOptions cameraOptions READ cameraOptions WRITE setCameraOptions NOTIFY cameraOptionsChanged)
    Q_PROPERTY(bool autoCopy READ autoCopy WRITE setAutoCopy NOTIFY autoCopyChanged)
    Q_PROPERTY(bool openEditor READ openEditor WRITE setOpenEditor NOTIFY openEditorChanged)
    Q_PROPERTY(bool showRecordingQuickAccess READ showRecordingQuickAccess WRITE setShowRecordingQuickAccess NOTIFY showRecordingQuickAccessChanged)
    Q_PROPERTY(vesk::QuickAccessCorner quickAccessCorner READ quickAccessCorner WRITE setQuickAccessCorner NOTIFY quickAccessCornerChanged)
    Q_PROPERTY(QString quickAccessDisplay READ quickAccessDisplay WRITE setQuickAccessDisplay NOTIFY quickAccessDisplayChanged)
    Q_PROPERTY(vesk::ImageExportFormat exportFormat READ exportFormat WRITE setExportFormat NOTIFY exportFormatChanged)
    Q_PROPERTY(vesk::ImageExportScale exportScale READ exportScale WRITE setExportScale NOTIFY exportScaleChanged)
    Q_PROPERTY(double jpegQuality READ jpegQuality WRITE setJpegQuality NOTIFY jpegQualityChanged)
    Q_PROPERTY(bool showCaptureMagnifier READ showCaptureMagnifier WRITE setShowCaptureMagnifier NOTIFY showCaptureMagnifierChanged)
    Q_PROPERTY(bool savesToLibrary READ savesToLibrary WRITE setSavesToLibrary NOTIFY savesToLibraryChanged)
    Q_PROPERTY(QString settingsProblem READ settingsProblem WRITE setSettingsProblem NOTIFY settingsProblemChanged)

public:
    // A model over the given library folder, or over "Vesk/Library" in the user's data folder. The settings
    // come from the given user defaults. Never fails: a library that cannot be loaded leaves an empty list
    // and the reason in status.
    explicit AppModel(const std::optional<QString>& directory, UserDefaults& defaults);
    ~AppModel() override;

    // The process-wide model over the default library folder and the standard user defaults.
    static AppModel& shared();
    static QString defaultLibraryFolder();

    // Settings: all 28 keys written in one batch, each in its own kind. Never fails: a write that fails is
    // reported through settingsWriteFailed.
    void saveSettings();
    // A settings write that failed: its sentence, with what to do, goes to status once per cause and stays
    // in settingsProblem until a write succeeds (settingsWritten).
    void settingsWriteFailed(const std::exception& error);
    void settingsWritten();
    ImageExportOptions exportOptions() const;
    // The backdrop for window captures; throws when the custom picture cannot be loaded.
    CapturePresentation windowPresentation() const;

    // Adds a still image (framed on the presentation's backdrop, if any) and returns its record; with `edit`
    // the capture is shown afterwards. The backdrop, the PNG and the files are made on the store's thread,
    // after the library changes asked for before; the record is listed once its files are in place. Its
    // text is recognised in the background. Throws on failure.
    QCoro::Task<CaptureItem> add(QImage image, QString title, bool edit, std::optional<CapturePresentation> presentation);
    // Adds a finished recording (copied, with its cursor file, on the store's thread) and deletes the
    // recorder's work file. With `id`, the record gets that id, and nothing happens when the library already
    // holds it: a recording handed over again after a kill goes in once. Throws on failure.
    QCoro::Task<> addVideo(QString path, int width, int height, QString title, std::optional<QUuid> id = std::nullopt);
    // Replaces a screenshot's image after an edit with `png`, the PNG of a picture of `size`; the files are
    // written on the store's thread and the items change once they are in place. Returns the store's
    // warning. Throws on failure.
    QCoro::Task<std::optional<QString>> updateImage(CaptureItem item, QSize size, QByteArray png,
                                                    std::optional<QByteArray> project);
    // Moves a capture and its companion files to the Trash; reports in status.
    void remove(const CaptureItem& item);

    // Library commands; each reports its outcome in status.
    void importImages();
    // Adds each local image file among the URLs, in order, one per turn of the event loop so that Vesk
    // keeps answering (and a quit stops after the file being added); files handed over meanwhile join the
    // run. The first few of a run open for editing; the rest go to the library, which comes forward, and a
    // sentence says so once all are in. A file that does not read as an image is named in the status line
    // with the reason, and the library is then shown so the sentence is seen even when an editor is in
    // front. File URLs may carry names that are not UTF-8 as percent-encoded bytes.
    void addImageFiles(const QList<QUrl>& urls);
    // True while opened files wait to be added.
    bool addingImageFiles() const { return !pendingImageFiles_.isEmpty(); }
    // Ends the run of opened files after the one being added; the others are named at the quit.
    void stopAddingImageFiles();
    // Leaves a sentence for the next start about the opened files a quit left out.
    void noteUnaddedImageFiles();
    // True while a library change waits or runs on the store's thread, a pasted picture is read, or opened
    // files wait to be added;
    // savingChanged tells when that ends. A capture's recognised text does not count: one not stored yet is
    // recognised again at the next start.
    bool saving() const { return savingCommits_ > 0 || pastesRunning_ > 0 || addingImageFiles(); }
    // Blocks until the store's thread is done with every change queued so far: for the quit, once saving()
    // has ended, so that no text is left half written.
    void finishSaving();
    // How many files of one run open for editing: each editor holds its picture several times over.
    static constexpr int maximumEditedImageFiles = 3;
    // Adds the clipboard's picture, or the first picture file it names, decoded off the main thread; one that
    // does not read is named in the status line with the reason. A quit waits for it (saving()).
    void pasteImage();
    // Puts a recording's file, or a screenshot's PNG read off the main thread, on the clipboard; a later
    // copy wins over one still reading.
    void copy(const CaptureItem& item);
    // The library's "export" command: the picture is decoded off the main thread, isBusy held meanwhile.
    void exportCapture(const CaptureItem& item);
    void toggleFavorite(const CaptureItem& item);
    QList<CaptureItem> filtered() const;
    void chooseCaptureBackground();

    // What the features do for every model, installed once at start-up by the application. The library
    // knows no feature: it hands them the pictures and paths and stores what they give back.
    struct FeatureHooks {
        // The editable project kept beside a framed screenshot, from the bare capture and its backdrop.
        std::function<QByteArray(const QImage& image, const CapturePresentation& presentation)> framedProject;
        // The editable pointer data recorded with a video, to keep beside it; none when it has none.
        std::function<std::optional<QByteArray>(const QString& videoPath)> recordingPointer;
        // Copies of an unusable edit project that the recording editor kept beside a video.
        std::function<QStringList(const QString& videoPath)> recoveredProjectCopies;
        // Whether a video is the recorder's own file in its work folder, which the library deletes once copied.
        std::function<bool(const QString& videoPath)> recorderWorkFile;
        // Asks where to save the image and writes it; the path written, or none when the user cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QImage image, QString title, ImageExportOptions options)>
            exportImage;
    };
    static FeatureHooks features;

    // Hooks to the shell; a hook that is not set is skipped.
    std::function<void(const CaptureItem&)> onEdit;
    std::function<void()> onShowLibrary;
    std::function<void(const CaptureItem&)> onQuickAccess;
    // Produces the search text of a new screenshot; on-device recognition unless replaced.
    std::function<QCoro::Task<QString>(QImage)> recognizeCapture;
    // The last area chosen for an area capture, in global points with a top-left origin.
    std::optional<QRectF> lastRegion;

    const QString& library() const { return library_; }
    LibraryStore& store() { return store_; }

Q_SIGNALS:
    void itemsChanged();
    void searchChanged();
    void categoryChanged();
    void statusChanged();
    void recoveryFolderChanged();
    void keptRecordingFolderChanged();
    void isBusyChanged();
    void screenAccessChanged();
    void scrollingChanged();
    void frozenCaptureActiveChanged();
    void frozenCaptureStatusChanged();
    void recordingChanged();
    void preparingRecordingChanged();
    void finalizingRecordingChanged();
    void cameraPreviewIDChanged();
    void recordingSourceChanged();
    void recordingPausedChanged();
    void recordingTransitionChanged();
    void recordingTakeChanged();
    void recordingRestartCountdownChanged();
    void recordingElapsedChanged();
    void captureDelayChanged();
    void includeCursorChanged();
    void systemAudioChanged();
    void microphoneChanged();
    void cleanDesktopChanged();
    void showMenuBarChanged();
    void captureBackgroundChanged();
    void captureBackgroundNameChanged();
    void importingBackgroundChanged();
    void windowBackgroundChanged();
    void windowPaddingChanged();
    void windowRadiusChanged();
    void windowShadowChanged();
    void hideNotificationBannersChanged();
    void recordingFPSChanged();
    void showRecordingClicksChanged();
    void editableRecordingCursorChanged();
    void cameraEnabledChanged();
    void cameraDeviceIDChanged();
    void cameraOptionsChanged();
    void autoCopyChanged();
    void openEditorChanged();
    void showRecordingQuickAccessChanged();
    void quickAccessCornerChanged();
    void quickAccessDisplayChanged();
    void exportFormatChanged();
    void exportScaleChanged();
    void jpegQualityChanged();
    void showCaptureMagnifierChanged();
    void savesToLibraryChanged();
    void settingsProblemChanged();
    void savingChanged();

    // Published properties in declaration order, with their initial values before the settings are read.
    VESK_PUBLISHED(QList<CaptureItem>, items, setItems);
    VESK_PUBLISHED(QString, search, setSearch) = QString();
    VESK_PUBLISHED(QString, category, setCategory) = QStringLiteral("All captures");
    VESK_PUBLISHED(QString, status, setStatus) = QStringLiteral("Everything stays on your computer.");
    VESK_PUBLISHED(std::optional<QString>, recoveryFolder, setRecoveryFolder);
    // The latest work folder of a recording kept for the user: it holds recorded files that are in no video of
    // the library.
    VESK_PUBLISHED(std::optional<QString>, keptRecordingFolder, setKeptRecordingFolder);
    VESK_PUBLISHED(bool, isBusy, setIsBusy) = false;
    VESK_PUBLISHED(bool, screenAccess, setScreenAccess) = false;
    VESK_PUBLISHED(bool, scrolling, setScrolling) = false;
    VESK_PUBLISHED(bool, frozenCaptureActive, setFrozenCaptureActive) = false;
    VESK_PUBLISHED(QString, frozenCaptureStatus, setFrozenCaptureStatus) = QStringLiteral("Freezing your displays…");
    VESK_PUBLISHED(bool, recording, setRecording) = false;
    VESK_PUBLISHED(bool, preparingRecording, setPreparingRecording) = false;
    VESK_PUBLISHED(bool, finalizingRecording, setFinalizingRecording) = false;
    VESK_PUBLISHED(std::optional<QUuid>, cameraPreviewID, setCameraPreviewID);
    VESK_PUBLISHED(QString, recordingSource, setRecordingSource) = QStringLiteral("Screen recording");
    VESK_PUBLISHED(bool, recordingPaused, setRecordingPaused) = false;
    VESK_PUBLISHED(bool, recordingTransition, setRecordingTransition) = false;
    VESK_PUBLISHED(int, recordingTake, setRecordingTake) = 1;
    VESK_PUBLISHED(std::optional<int>, recordingRestartCountdown, setRecordingRestartCountdown);
    VESK_PUBLISHED(RecordingElapsed, recordingElapsed, setRecordingElapsed);
    VESK_PUBLISHED(int, captureDelay, setCaptureDelay) = 0;
    VESK_PUBLISHED(bool, includeCursor, setIncludeCursor) = false;
    VESK_PUBLISHED(bool, systemAudio, setSystemAudio) = true;
    VESK_PUBLISHED(bool, microphone, setMicrophone) = false;
    VESK_PUBLISHED(bool, cleanDesktop, setCleanDesktop) = false;
    VESK_PUBLISHED(bool, showMenuBar, setShowMenuBar) = true;
    VESK_PUBLISHED(QString, captureBackground, setCaptureBackground) = QStringLiteral("Midnight");
    VESK_PUBLISHED(QString, captureBackgroundName, setCaptureBackgroundName) = QStringLiteral("Custom image");
    VESK_PUBLISHED(bool, importingBackground, setImportingBackground) = false;
    VESK_PUBLISHED(QString, windowBackground, setWindowBackground) = QStringLiteral("None");
    VESK_PUBLISHED(double, windowPadding, setWindowPadding) = 64;
    VESK_PUBLISHED(double, windowRadius, setWindowRadius) = 12;
    VESK_PUBLISHED(bool, windowShadow, setWindowShadow) = true;
    VESK_PUBLISHED(bool, hideNotificationBanners, setHideNotificationBanners) = true;
    VESK_PUBLISHED(int, recordingFPS, setRecordingFPS) = 30;
    VESK_PUBLISHED(bool, showRecordingClicks, setShowRecordingClicks) = true;
    VESK_PUBLISHED(bool, editableRecordingCursor, setEditableRecordingCursor) = false;
    VESK_PUBLISHED(bool, cameraEnabled, setCameraEnabled) = false;
    VESK_PUBLISHED(QString, cameraDeviceID, setCameraDeviceID) = QString();
    VESK_PUBLISHED(CameraOverlayOptions, cameraOptions, setCameraOptions);
    VESK_PUBLISHED(bool, autoCopy, setAutoCopy) = true;
    VESK_PUBLISHED(bool, openEditor, setOpenEditor) = true;
    VESK_PUBLISHED(bool, showRecordingQuickAccess, setShowRecordingQuickAccess) = true;
    VESK_PUBLISHED(QuickAccessCorner, quickAccessCorner, setQuickAccessCorner) = QuickAccessCorner::bottomRight;
    VESK_PUBLISHED(QString, quickAccessDisplay, setQuickAccessDisplay) = QStringLiteral("pointer");
    VESK_PUBLISHED(ImageExportFormat, exportFormat, setExportFormat) = ImageExportFormat::png;
    VESK_PUBLISHED(ImageExportScale, exportScale, setExportScale) = ImageExportScale::full;
    VESK_PUBLISHED(double, jpegQuality, setJpegQuality) = 0.9;
    VESK_PUBLISHED(bool, showCaptureMagnifier, setShowCaptureMagnifier) = true;
    // Whether saves reach the library: false while it is not loaded or not writable, and after a save that
    // failed until one succeeds. The library window claims "Saved on this computer" only while it holds.
    VESK_PUBLISHED(bool, savesToLibrary, setSavesToLibrary) = true;
    // Why the settings cannot be saved, with what to do; empty while they can.
    VESK_PUBLISHED(QString, settingsProblem, setSettingsProblem);

private:
    void readSettings();
    void load();

    // A change of the library: the new list and the files it puts in place.
    struct Edit {
        QList<CaptureItem> items;
        QList<LibraryStore::Change> changes;
        // Run on the store's thread once the change is in place, or once it failed.
        std::function<void()> afterCommit;
        std::function<void()> afterFailure;
    };
    // Makes a change from the list the changes before it committed, on the store's thread; none when there
    // is nothing to commit.
    using Editing = std::function<std::optional<Edit>(const QList<CaptureItem>& current)>;
    struct Saved {
        bool changed = false;
        std::optional<QString> warning;
    };
    // The only way the library changes: queued behind the changes asked for before, made and committed on
    // the store's thread; `items` takes the new list once its files are in place. With `keepRefused` a
    // refused save keeps the first change's files in Recovery and says where. Throws the change's error.
    // A change that does not count for saving() passes `counted` false.
    QCoro::Task<Saved> commit(Editing editing, bool trash, bool keepRefused = false, bool counted = true);
    // Runs a change whose outcome is told in the status line: `done` on success, unless the store warns.
    QCoro::Task<> commitAndReport(Editing editing, bool trash, std::optional<QString> done);
    void reportFailure(const std::exception& error);
    // The sentence to add to a refused save of a new capture, whose files are then kept in "Recovery".
    QString keepRefusedCapture(const QList<LibraryStore::Change>& changes) const;
    QCoro::Task<> recognitionStep(QUuid id, QImage image, QString sentence);
    // Drops a capture from the list of those whose text is still to be recognised.
    void forgetRecognition(QUuid id);
    // Queues a capture's recognition, with its picture when it is at hand and nothing else is being read;
    // `sentence` is the status line of its save.
    void queueRecognition(QUuid id, QImage image, QString sentence);
    // Recognises the queued captures one after the other, from `first` for the first one when given and from
    // their files in the library for the others: captures waiting for their text hold no memory, and a
    // busy machine that holds recognition back never holds back what the user adds.
    QCoro::Task<> recognizeQueued(QImage first);
    QCoro::Task<> runExport(CaptureItem item);
    QCoro::Task<> copyPicture(QString path);
    QCoro::Task<> importBackground(QString source);
    QCoro::Task<> addNextImageFile();
    void scheduleNextImageFile();
    // Leaves out the files of the run past the first `kept`, to be named at the quit.
    void dropImageFiles(qsizetype kept);
    QCoro::Task<> addPasted(std::function<Clipboard::Content()> take);

    // The files of the current run of addImageFiles that are still to be added, and what the run did so far.
    QList<QUrl> pendingImageFiles_;
    struct ImageFileRun {
        int added = 0;
        int refused = 0;
        QString refusal; // the last file's sentence
        int dropped = 0; // left out by a quit
        QString firstDropped;
    } imageFileRun_;
    // The captures whose text waits to be recognised, in order, each with its save's status line.
    struct QueuedRecognition {
        QUuid id;
        QString sentence;
    };
    QList<QueuedRecognition> recognitionQueue_;
    bool recognizing_ = false;

    UserDefaults& defaults_;
    QString library_;
    LibraryStore store_;
    // The list the last queued change committed, taken from `items` whenever the queue is empty: the store's
    // thread's own while changes are queued.
    QList<CaptureItem> queuedItems_;
    int queuedCommits_ = 0;
    int savingCommits_ = 0;
    RecognitionBacklog backlog_;
    int pastesRunning_ = 0;
    // The export's own guard: isBusy is also cleared by failures elsewhere.
    bool exportRunning_ = false;
    // Last, so that it is gone first: its end waits for every queued change, which uses the members above.
    SerialWorker storeThread_;
};

#undef VESK_PUBLISHED

} // namespace vesk
