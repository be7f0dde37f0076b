/*
 * Holds the capture library and the settings and carries out the work on them: adding, changing,
 * importing, pasting, copying and exporting. A change to the list is a function that commit runs
 * on the store's thread against queuedItems_, so queued changes build on one another, and the
 * resulting list is published afterwards. Coroutines that touch the model after a wait hold a
 * QPointer to it and test it first, as the model may be gone. Text recognition follows a save in a
 * queue of its own, with notes in backlog_ for captures still to be done.
 */
#include "library/AppModel.h"

#include "library/BackgroundImages.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/InBackground.h"
#include "library/ReferenceDate.h"
#include "library/ThumbnailStore.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/Clipboard.h"
#include "platform/FilePanels.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "platform/ProcessMemory.h"
#include "platform/PlatformError.h"
#include "platform/ScreenAccess.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace vesk {

namespace {

// Every feature hook is required: a program that makes a model without installing them stops here, saying
// so, instead of failing on whichever hook it happens to call first.
const AppModel::FeatureHooks& installedFeatures()
{
    const AppModel::FeatureHooks& hooks = AppModel::features;
    if (!hooks.framedProject || !hooks.recordingPointer || !hooks.recoveredProjectCopies || !hooks.recorderWorkFile
        || !hooks.exportImage) {
        qFatal("AppModel::features has hooks missing: the program must call installFeatureHooks() at start-up.");
    }
    return hooks;
}

// The read styles of the settings.
class SettingsReader {
public:
    // Only a reference is kept, so the defaults must outlive the reader.
    explicit SettingsReader(const UserDefaults& defaults) : defaults_(defaults) {}

    // The defaults' integer reading; absent reads 0.
    int integer(const QString& key) const
    {
        // Out-of-range values are pulled to the nearest limit before narrowing: 3000000000 reads
        // as 2147483647 instead of wrapping to a negative number.
        return int(std::clamp<qint64>(defaults_.integer(key), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }

    // The defaults' Boolean reading; absent reads false.
    bool flag(const QString& key) const { return defaults_.boolean(key); }

    // Typed: the stored value only when it is exactly of the property's type.
    bool typedBool(const QString& key, bool fallback) const
    {
        // A stored number such as 1 is not taken for true; it gives the fallback. Settings that
        // default to true need this reading, because flag cannot tell an absent key from a stored
        // false.
        const auto value = defaults_.object(key);
        return value && value->is_boolean() ? value->get<bool>() : fallback;
    }

    int typedInt(const QString& key, int fallback) const
    {
        const auto value = defaults_.object(key);
        if (!value || !value->is_number()) return fallback;
        // Signed integers are compared as 64-bit values, while the other numbers go through double
        // and must be finite and whole. So 30 and 30.0 both give 30, whereas 30.5 and 3000000000
        // give the fallback; integer would clamp the latter.
        if (value->is_number_integer() && !value->is_number_unsigned()) {
            const auto number = value->get<qint64>();
            return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() ? int(number) : fallback;
        }
        const double number = value->get<double>();
        const bool whole = std::isfinite(number) && std::trunc(number) == number
            && number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
        return whole ? int(number) : fallback;
    }

    double typedDouble(const QString& key, double fallback) const
    {
        const auto value = defaults_.object(key);
        // A number stored as an integer counts too, so 64 reads as 64.0. The range is not checked
        // here; a caller that needs limits sets them, as for jpegQuality.
        return value && value->is_number() ? value->get<double>() : fallback;
    }

    QString text(const QString& key, const QString& fallback) const
    {
        return defaults_.string(key).value_or(fallback);
    }

    CameraOverlayOptions cameraOptions(const QString& key) const
    {
        const auto bytes = defaults_.data(key);
        if (!bytes) return {};
        // Absent or undecodable options both give the defaults, so one damaged entry does not stop
        // the remaining settings from being read.
        try {
            return CameraOverlayOptions::decode(*bytes);
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    const UserDefaults& defaults_;
};

QString withSuffix(const QString& filename, const QString& suffix)
{
    // Only the last suffix is replaced: "a.b.mp4" with "veskpointer" becomes "a.b.veskpointer".
    const QString base = QFileInfo(filename).completeBaseName();
    return base + QLatin1Char('.') + suffix;
}

int indexOf(const QList<CaptureItem>& items, const QUuid& id)
{
    // Gives -1 for an id that is not listed. Changes look their capture up again in the list they
    // are given, because a commit ahead of them may have added to the front or removed an entry.
    for (int index = 0; index < items.size(); ++index) {
        if (items.at(index).id == id) return index;
    }
    return -1;
}

// Pastes, one at a time: each may wait seconds for the program holding the clipboard, which must hold up
// none of the shared pool's work, and decodes a picture that may be large.
QThreadPool& clipboardPool()
{
    // The inner function runs once, so the limit of one thread is in place before anyone receives
    // the pool.
    static QThreadPool* pool = [] {
        static QThreadPool single;
        single.setMaxThreadCount(1);
        return &single;
    }();
    return *pool;
}

QString unreadableFile(const QString& name, const QString& reason)
{
    return QStringLiteral("Could not open \"%1\" as an image: %2.").arg(name, reason);
}

// The path's own bytes: a name that is not UTF-8 must open the file it names, not a look-alike.
QByteArray localPath(const QUrl& url)
{
    // The path is taken fully percent-encoded, which is plain ASCII, and then decoded to bytes:
    // "/tmp/a%20b.png" becomes "/tmp/a b.png", and "%FF" becomes that single byte without passing
    // through text.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QString fileName(const QByteArray& path)
{
    // Without a slash lastIndexOf gives -1, so the part taken starts at 0 and is the whole path.
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

// Only filters the file dialog. addImageFiles takes local files whatever their suffix and lets the
// decoding decide.
const QStringList importTypes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                              QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic"),
                              QStringLiteral("heif"), QStringLiteral("gif")};

} // namespace

// store_ and backlog_ are built from library_, and members are initialised in the order of their
// declaration, so library_ has to be declared ahead of both.
AppModel::AppModel(const std::optional<QString>& directory, UserDefaults& defaults)
    : defaults_(defaults)
    , library_(directory.value_or(defaultLibraryFolder()))
    , store_(library_)
    , backlog_(library_)
{
    readSettings();
    screenAccess_ = Platform::screenAccess().preflight();
    recognizeCapture = [](QImage image) { return ImageTools::recognize(std::move(image), ImageTools::RecognitionUrgency::whenIdle); };
    // Kept to find out whether load had anything to say. If status_ is unchanged, the settings
    // notice replaces it; otherwise the notice is appended, so that neither message is lost.
    const QString welcome = status_;
    load();
    // Those listed now were cut short; read from the event loop, with the recogniser the owner may have set by then.
    for (const QUuid& id : backlog_.ids()) queueRecognition(id, QImage(), QString());
    // A settings file set aside is told unless the library has something to say as well.
    if (const auto notice = defaults_.notice()) status_ = status_ == welcome ? *notice : status_ + QLatin1Char(' ') + *notice;
}

void AppModel::load()
{
    try {
        items_ = store_.load();
        if (const auto notice = store_.recoveryNotice()) status_ = *notice;
        // Write permission is asked for at once, so that a read-only library is known before the
        // first save while its captures can still be listed. Later, commit updates this from the
        // outcome of the saves it attempts.
        savesToLibrary_ = ::access(QFile::encodeName(library_).constData(), W_OK) == 0;
    } catch (const std::exception& error) {
        status_ = QStringLiteral("Could not load library: ") + describe(error);
        savesToLibrary_ = false;
    }
    recoveryFolder_ = store_.recoveryFolder();
}

AppModel::~AppModel() = default;

AppModel::FeatureHooks AppModel::features;

AppModel& AppModel::shared()
{
    // Created on first use and not deleted, so its destructor does not run among the other static
    // objects at exit.
    static AppModel* instance = new AppModel(std::nullopt, UserDefaults::standard());
    return *instance;
}

QString AppModel::defaultLibraryFolder()
{
    // The generic location carries no application name of its own, which is why the folder is
    // spelled out here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vesk/Library");
}

void AppModel::readSettings()
{
    // The keys match those in saveSettings, so a new setting has to be added in both places.
    // Settings that are off by default use flag, and those that are on use typedBool, so that a
    // missing key gives the intended default.
    const SettingsReader read(defaults_);
    captureDelay_ = read.integer(QStringLiteral("captureDelay"));
    includeCursor_ = read.flag(QStringLiteral("includeCursor"));
    systemAudio_ = read.typedBool(QStringLiteral("systemAudio"), true);
    microphone_ = read.flag(QStringLiteral("microphone"));
    cleanDesktop_ = read.flag(QStringLiteral("cleanDesktop"));
    showMenuBar_ = read.typedBool(QStringLiteral("showMenuBar"), true);
    captureBackground_ = read.text(QStringLiteral("captureBackground"), QStringLiteral("Midnight"));
    captureBackgroundName_ = read.text(QStringLiteral("captureBackgroundName"), QStringLiteral("Custom image"));
    windowBackground_ = read.text(QStringLiteral("windowBackground"), QStringLiteral("None"));
    windowPadding_ = read.typedDouble(QStringLiteral("windowPadding"), 64);
    windowRadius_ = read.typedDouble(QStringLiteral("windowRadius"), 12);
    windowShadow_ = read.typedBool(QStringLiteral("windowShadow"), true);
    hideNotificationBanners_ = read.typedBool(QStringLiteral("hideNotificationBanners"), true);
    recordingFPS_ = read.typedInt(QStringLiteral("recordingFPS"), 30);
    showRecordingClicks_ = read.typedBool(QStringLiteral("showRecordingClicks"), true);
    editableRecordingCursor_ = read.flag(QStringLiteral("editableRecordingCursor"));
    cameraEnabled_ = read.flag(QStringLiteral("cameraEnabled"));
    cameraDeviceID_ = read.text(QStringLiteral("cameraDeviceID"), QString());
    cameraOptions_ = read.cameraOptions(QStringLiteral("cameraOptions"));
    autoCopy_ = read.typedBool(QStringLiteral("autoCopy"), true);
    openEditor_ = read.typedBool(QStringLiteral("openEditor"), true);
    showRecordingQuickAccess_ = read.typedBool(QStringLiteral("showRecordingQuickAccess"), true);
    // A missing or unknown corner falls back to the bottom right.
    quickAccessCorner_ = quickAccessCornerFromText(read.text(QStringLiteral("quickAccessCorner"), QString()))
                             .value_or(QuickAccessCorner::bottomRight);
    quickAccessDisplay_ = read.text(QStringLiteral("quickAccessDisplay"), QStringLiteral("pointer"));
    const QString format = read.text(QStringLiteral("exportFormat"), QString());
    // Only the exact text "jpeg" selects JPEG; anything else, including a missing key, means PNG.
    exportFormat_ = format == QLatin1String("jpeg") ? ImageExportFormat::jpeg : ImageExportFormat::png;
    exportScale_ = imageExportScaleFromText(read.text(QStringLiteral("exportScale"), QString())).value_or(ImageExportScale::full);
    // Keeps a stored value usable: 0 becomes 0.1 and 7 becomes 1.0.
    jpegQuality_ = std::clamp(read.typedDouble(QStringLiteral("jpegQuality"), 0.9), 0.1, 1.0);
    showCaptureMagnifier_ = read.typedBool(QStringLiteral("showCaptureMagnifier"), true);
}

void AppModel::saveSettings()
{
    // All settings are gathered first and handed over in one write, whichever of them changed.
    UserDefaults::Batch batch;
    batch.setInteger(QStringLiteral("captureDelay"), captureDelay_);
    batch.setBool(QStringLiteral("includeCursor"), includeCursor_);
    batch.setBool(QStringLiteral("systemAudio"), systemAudio_);
    batch.setBool(QStringLiteral("microphone"), microphone_);
    batch.setBool(QStringLiteral("cleanDesktop"), cleanDesktop_);
    batch.setBool(QStringLiteral("showMenuBar"), showMenuBar_);
    batch.setString(QStringLiteral("captureBackground"), captureBackground_);
    batch.setString(QStringLiteral("captureBackgroundName"), captureBackgroundName_);
    batch.setString(QStringLiteral("windowBackground"), windowBackground_);
    batch.setDouble(QStringLiteral("windowPadding"), windowPadding_);
    batch.setDouble(QStringLiteral("windowRadius"), windowRadius_);
    batch.setBool(QStringLiteral("windowShadow"), windowShadow_);
    batch.setBool(QStringLiteral("hideNotificationBanners"), hideNotificationBanners_);
    batch.setInteger(QStringLiteral("recordingFPS"), recordingFPS_);
    batch.setBool(QStringLiteral("showRecordingClicks"), showRecordingClicks_);
    batch.setBool(QStringLiteral("editableRecordingCursor"), editableRecordingCursor_);
    batch.setBool(QStringLiteral("cameraEnabled"), cameraEnabled_);
    batch.setString(QStringLiteral("cameraDeviceID"), cameraDeviceID_);
    try {
        batch.setData(QStringLiteral("cameraOptions"), cameraOptions_.encoded());
    } catch (const std::exception&) {
        // A size that is not a finite number cannot be written; the stored camera options stay.
    }
    batch.setBool(QStringLiteral("autoCopy"), autoCopy_);
    batch.setBool(QStringLiteral("openEditor"), openEditor_);
    batch.setBool(QStringLiteral("showRecordingQuickAccess"), showRecordingQuickAccess_);
    batch.setString(QStringLiteral("quickAccessCorner"), toText(quickAccessCorner_));
    batch.setString(QStringLiteral("quickAccessDisplay"), quickAccessDisplay_);
    batch.setString(QStringLiteral("exportFormat"), toText(exportFormat_));
    batch.setString(QStringLiteral("exportScale"), toText(exportScale_));
    batch.setDouble(QStringLiteral("jpegQuality"), jpegQuality_);
    batch.setBool(QStringLiteral("showCaptureMagnifier"), showCaptureMagnifier_);
    try {
        defaults_.write(batch);
        settingsWritten();
    } catch (const std::exception& error) {
        settingsWriteFailed(error);
    }
}

void AppModel::settingsWriteFailed(const std::exception& error)
{
    const auto* platform = dynamic_cast<const PlatformError*>(&error);
    // The number is compared with errno values below, which is valid only for the generic
    // category. Another kind of error gives 0, matches none of the cases and is told in its own
    // words.
    const int code = platform && platform->code().category() == std::generic_category() ? platform->code().value() : 0;
    const QString lost = QStringLiteral("so changes last only until Vesk quits");
    QString sentence;
    if (code == EROFS || code == EACCES || code == EPERM) {
        sentence = QStringLiteral("Vesk cannot save your settings in %1 (%2), %3; make that folder writable, then change a setting again.")
                       .arg(QFileInfo(defaults_.path()).absolutePath(), PlatformError::reason(code), lost);
    } else if (code == ENOSPC || code == EDQUOT) {
        sentence = QStringLiteral("Vesk cannot save your settings because %1, %2; free some space, then change a setting again.")
                       .arg(PlatformError::reason(code), lost);
    } else if (code == EFBIG) {
        sentence = QStringLiteral("Vesk cannot save your settings because %1 has grown too large to rewrite, %2; move that file "
                                  "aside to start again from the default settings.")
                       .arg(defaults_.path(), lost);
    } else {
        QString reason = QString::fromUtf8(error.what());
        // The reason goes into brackets within a longer sentence, so its own full stop is taken
        // off: "Write failed." becomes "(Write failed), so changes last only…".
        if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
        sentence = QStringLiteral("Vesk cannot save your settings (%1), %2.").arg(reason, lost);
    }
    qWarning("%s", qPrintable(sentence));
    // Each further settings change would fail in the same way. Repeating the sentence would push
    // newer messages off the status line, so only a different problem is told again.
    if (sentence == settingsProblem_) return;
    setSettingsProblem(sentence);
    // A library that takes no saves keeps its own sentence in front.
    setStatus(savesToLibrary_ ? sentence : status_ + QLatin1Char(' ') + sentence);
}

void AppModel::settingsWritten()
{
    // Clearing the problem also lets a later failure be told again, even if its sentence is the
    // same as the earlier one.
    setSettingsProblem(QString());
}

ImageExportOptions AppModel::exportOptions() const
{
    return {exportFormat_, exportScale_, jpegQuality_};
}

CapturePresentation AppModel::windowPresentation() const
{
    CapturePresentation presentation;
    presentation.background = windowBackground_;
    presentation.padding = windowPadding_;
    presentation.radius = windowRadius_;
    presentation.shadow = windowShadow_;
    // The picture file is read only when the background is the custom one; the other names need no
    // image.
    if (windowBackground_ == QLatin1String("Custom image")) {
        presentation.customImage = BackgroundImages::load(Files::join(library_, QStringLiteral("Assets/CaptureBackground.png")));
    }
    return presentation;
}

// Runs the editing on the store's thread and publishes the list it produces. An editing that
// returns nothing leaves the list alone, and saved.changed stays false. Errors are rethrown to the
// awaiting caller. With counted false the work stays out of the saving signal, as recognition
// does, and keepRefused asks for the files of a refused save to be kept elsewhere.
QCoro::Task<AppModel::Saved> AppModel::commit(Editing editing, bool trash, bool keepRefused, bool counted)
{
    // With nothing queued the store's thread is idle, and the published list is where the next change starts.
    if (queuedCommits_++ == 0) queuedItems_ = items_;
    // The signal goes out only when the first counted commit starts and the last one ends. With
    // two overlapping, the counter runs 0, 1, 2, 1, 0 and two signals are sent.
    if (counted && savingCommits_++ == 0) Q_EMIT savingChanged();
    struct Outcome {
        Saved saved;
        std::optional<QList<CaptureItem>> items;
        bool attempted = false;
        std::optional<QString> recoveryFolder;
        std::exception_ptr error;
    };
    auto work = [this, editing = std::move(editing), trash, keepRefused] {
        Outcome outcome;
        std::optional<Edit> edit;
        try {
            // The editing sees the list that the commit queued ahead of it left behind, not
            // items_, which may not have been updated yet. Two captures added in quick succession
            // therefore both stay in the list.
            edit = editing(queuedItems_);
            if (edit) {
                outcome.attempted = true;
                outcome.saved.warning = store_.commit(edit->items, edit->changes, trash);
                outcome.saved.changed = true;
                // Reached only when the store has accepted the edit, so the next queued change
                // does not build on one that failed.
                queuedItems_ = edit->items;
                outcome.items = std::move(edit->items);
                if (edit->afterCommit) edit->afterCommit();
            }
        } catch (const std::exception& error) {
            outcome.error = std::current_exception();
            // Undoes what the editing prepared outside the store, such as the recognition note
            // made by add. If the editing itself threw, there is no edit and nothing to undo.
            if (edit && edit->afterFailure) edit->afterFailure();
            // A failed save that kept its staged files says where; a refused one kept nothing, so the new
            // capture is kept here instead of being lost.
            if (keepRefused && outcome.attempted && !outcome.saved.changed && !edit->changes.isEmpty()
                && !store_.retainsStagedFile(edit->changes.first().name)) {
                outcome.error = std::make_exception_ptr(
                    VeskError(describe(error) + QLatin1Char(' ') + keepRefusedCapture(edit->changes)));
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        // Read after success and failure alike, since a failed save may be the one that left files
        // there.
        outcome.recoveryFolder = store_.recoveryFolder();
        return outcome;
    };
    const QPointer<AppModel> self(this);
    QCoro::Task<Outcome> running = storeThread_.run(std::move(work));
    Outcome outcome = co_await std::move(running);
    if (self) {
        setRecoveryFolder(outcome.recoveryFolder);
        if (outcome.items) setItems(*std::move(outcome.items));
        // Only a real attempt says something about the library. An editing that found nothing to
        // do, or threw before the store was called, leaves the flag as it was.
        if (outcome.attempted) setSavesToLibrary(!outcome.error);
        // Lowered after the list is published. If publishing leads to another commit, that one
        // still counts as queued and goes on from queuedItems_.
        --queuedCommits_;
        if (counted && --savingCommits_ == 0) Q_EMIT savingChanged();
    }
    // Rethrown last, so the counters are back in balance on failure too.
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return outcome.saved;
}

// For callers that do not wait for the result: exceptions become a status message here. A warning
// from the store goes before the success sentence, and with neither, as for a favourite, the
// status line is left alone.
QCoro::Task<> AppModel::commitAndReport(Editing editing, bool trash, std::optional<QString> done)
{
    const QPointer<AppModel> self(this);
    try {
        QCoro::Task<Saved> committing = commit(std::move(editing), trash);
        const Saved saved = co_await std::move(committing);
        if (self && saved.changed && (saved.warning || done)) setStatus(saved.warning ? *saved.warning : *done);
    } catch (const std::exception& error) {
        if (self) reportFailure(error);
    }
}

void AppModel::reportFailure(const std::exception& error)
{
    setStatus(describe(error));
    setIsBusy(false);
}

QString AppModel::keepRefusedCapture(const QList<LibraryStore::Change>& changes) const
{
    // Runs on the store's thread while commit handles the failure, and returns a sentence to add
    // to its message. The recovery folder is tried first and the temporary folder next; if both
    // fail, the sentence gives the reason of the first.
    try {
        const QString folder = store_.keepRefusedChanges(changes);
        return QStringLiteral("The new capture was kept in Recovery files at %1.").arg(folder);
    } catch (const std::exception& failure) {
        // The library's disk may be the full one: the temporary folder is often on another.
        try {
            const QString folder = LibraryStore::keepChangesIn(
                QDir::tempPath(), QStringLiteral("Vesk capture ") + uuidText(QUuid::createUuid()), changes);
            return QStringLiteral("The new capture could not be kept in Recovery files either, so it was kept at %1; "
                                  "move it somewhere safe.").arg(folder);
        } catch (const std::exception&) {
        }
        return QStringLiteral("The new capture could not be kept in Recovery files either. %1").arg(describe(failure));
    }
}

QCoro::Task<CaptureItem> AppModel::add(QImage image, QString title, bool edit, std::optional<CapturePresentation> presentation)
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.filename = uuidText(item.id) + QStringLiteral(".png");
    item.created = ReferenceDate::now();
    // Filled on the store's thread, read here once the commit is done.
    struct Stored {
        QSize size;
        QByteArray png;
    };
    const auto stored = std::make_shared<Stored>();
    const bool recognizes = bool(recognizeCapture);
    // Fetched before the work is queued, so missing hooks stop the program at this call and not
    // later on the store's thread.
    const FeatureHooks& hooks = installedFeatures();
    ThumbnailStore& thumbnails = ThumbnailStore::shared();
    const QString path = QDir(library_).filePath(item.filename);
    Editing editing = [this, image, item, presentation, stored, recognizes, &hooks, &thumbnails, path](const QList<CaptureItem>& current) {
        // No presentation and a presentation with the background "None" are treated alike: the
        // picture is saved as it came.
        const bool framed = presentation && presentation->background != QLatin1String("None");
        QImage picture = image;
        if (framed) {
            const auto rendered = presentation->render(image, 1);
            if (!rendered) {
                throw VeskError(QStringLiteral("Could not render this capture background. Choose a smaller padding or another image."));
            }
            picture = *rendered;
        }
        Edit edit;
        CaptureItem record = item;
        record.width = picture.width();
        record.height = picture.height();
        // The PNG has to stay the first change: its bytes are taken from there for the clipboard,
        // and commit uses the first change's name to ask whether the store kept the files. A
        // framed capture adds a second file, made from the unframed image and its presentation.
        edit.changes.append(LibraryStore::Change::data(record.filename, ImageTools::png(picture)));
        if (framed) {
            edit.changes.append(LibraryStore::Change::data(uuidText(record.id) + QStringLiteral(".vesk"),
                                                           hooks.framedProject(image, *presentation)));
        }
        // New captures go to the front, so the list runs from the newest addition to the oldest.
        edit.items.append(record);
        edit.items.append(current);
        stored->size = picture.size();
        stored->png = edit.changes.first().bytes;
        // The library card and the quick-access panel show it from the picture in memory, scaled once,
        // instead of decoding the file just written.
        thumbnails.insert(path, 0, picture);
        // Noted before the commit, so that a capture killed right after its save is still recognised at the
        // next start; a note for a capture that never got in is dropped then.
        if (recognizes) {
            backlog_.add(record.id);
            edit.afterFailure = [this, id = record.id] { backlog_.remove(id); };
        }
        return std::optional<Edit>(std::move(edit));
    };
    const QPointer<AppModel> self(this);
    QCoro::Task<Saved> committing = commit(std::move(editing), false, true);
    // A failed save leaves here as an exception, so the clipboard, the status line and the editor
    // stay untouched, and the caller reports it.
    const Saved saved = co_await std::move(committing);
    // The size was known only after rendering: for a framed capture it is that of the framed
    // picture, not of the image passed in.
    item.width = stored->size.width();
    item.height = stored->size.height();
    if (!self) co_return item;

    // The clipboard keeps the PNG just made rather than the decoded picture, which would otherwise stay in
    // memory for as long as the capture is on the clipboard.
    if (autoCopy_) Platform::clipboard().setPng(std::exchange(stored->png, {}));
    const QString sentence = saved.warning.value_or(QStringLiteral("Saved %1 × %2 capture.").arg(item.width).arg(item.height));
    setStatus(sentence);
    // The quick-access panel is the choice for when openEditor_ is off, not a substitute for a
    // missing onEdit.
    if (edit) {
        if (openEditor_) {
            if (onEdit) onEdit(item);
        } else if (onQuickAccess) {
            onQuickAccess(item);
        }
    }
    // The sentence goes along so that a later failure to save the text can tell whether the status
    // line still speaks of this capture.
    queueRecognition(item.id, std::move(image), sentence);
    co_return item;
}

void AppModel::queueRecognition(QUuid id, QImage image, QString sentence)
{
    // Only the id and the sentence wait in the queue. If a run is already going, the image is let
    // go here and read from its file when its turn comes, so a burst of captures does not hold all
    // its pictures in memory.
    recognitionQueue_.append({id, std::move(sentence)});
    if (recognizing_) return;
    recognizing_ = true;
    // From the event loop, after add has returned.
    QTimer::singleShot(0, this, [this, image = std::move(image)]() mutable { recognizeQueued(std::move(image)); });
}

QCoro::Task<> AppModel::recognizeQueued(QImage first)
{
    const QPointer<AppModel> self(this);
    while (self && !recognitionQueue_.isEmpty()) {
        const QueuedRecognition next = recognitionQueue_.takeFirst();
        // The picture passed in belongs to the entry that started the run. Taking it leaves a null
        // image behind, so the entries after it are read from the library.
        QImage image = std::exchange(first, QImage());
        if (image.isNull()) {
            // The capture may have been removed while it waited. That case, and a recording, give
            // an empty path and hence a null image, which drops the note below instead of trying
            // again at every start.
            const int index = indexOf(items_, next.id);
            const QString path = index < 0 || items_.at(index).isVideo ? QString() : Files::join(library_, items_.at(index).filename);
            // A large picture is decoded off the main thread.
            QCoro::Task<QImage> reading = inBackground([path] { return path.isEmpty() ? QImage() : QImage(path); });
            image = co_await std::move(reading);
            if (!self) co_return;
            if (image.isNull()) {
                forgetRecognition(next.id);
                continue;
            }
        }
        QCoro::Task<> step = recognitionStep(next.id, std::move(image), next.sentence);
        co_await std::move(step);
    }
    // Nothing is awaited between finding the queue empty and clearing this flag, so an entry
    // cannot be added in between and left without a run.
    if (self) recognizing_ = false;
}

void AppModel::forgetRecognition(QUuid id)
{
    // The note is written on the store's thread, like every other.
    commit([this, id](const QList<CaptureItem>&) {
        backlog_.remove(id);
        // Returning no edit means that the store is not asked to save and no list is published;
        // the commit serves only to run the removal in turn with the others.
        return std::optional<Edit>();
    }, false, false, false);
}

void AppModel::finishSaving()
{
    // Blocks the calling thread until the work handed to the store's thread is done.
    storeThread_.waitForDone();
}

QCoro::Task<> AppModel::recognitionStep(QUuid id, QImage image, QString sentence)
{
    // Three outcomes are kept apart: a text, even an empty one, is saved with its capture; a
    // failure drops the note; no text without a failure leaves the note in place.
    QPointer<AppModel> self(this);
    std::optional<QString> text;
    bool failed = false;
    if (recognizeCapture) {
        try {
            // Awaited from a named task: GCC 12 can destroy temporaries of a co_await expression twice.
            auto recognizing = recognizeCapture(std::move(image));
            text = co_await recognizing;
        } catch (const std::exception&) {
            // It would fail again at every start.
            failed = true;
        }
    }
    // Gone with its model, the capture stays listed and is recognised at the next start.
    if (!self) co_return;
    // The recogniser's working copies of a large picture are freed by now.
    ProcessMemory::giveBack();
    if (failed) forgetRecognition(id);
    if (!text) co_return;
    Editing editing = [this, id, text = *text](const QList<CaptureItem>& current) {
        // The capture may have been removed while its text was being read, so it is looked up
        // again. If it is gone, its note goes too and nothing is saved.
        const int index = indexOf(current, id);
        if (index < 0) {
            backlog_.remove(id);
            return std::optional<Edit>();
        }
        Edit edit;
        edit.items = current;
        edit.items[index].recognizedText = text;
        // The note goes only after the text is saved. A quit in between repeats the recognition at
        // the next start instead of losing it.
        edit.afterCommit = [this, id] { backlog_.remove(id); };
        return std::optional<Edit>(std::move(edit));
    };
    try {
        QCoro::Task<Saved> committing = commit(std::move(editing), false, false, false);
        co_await std::move(committing);
    } catch (const std::exception& error) {
        // Replaces only this capture's own message; if the status line has moved on to something
        // newer, the failure is not shown.
        if (self && status_ == sentence) {
            setStatus(QStringLiteral("Capture saved, but search text could not be saved: ") + describe(error));
        }
    }
}

QCoro::Task<> AppModel::addVideo(QString path, int width, int height, QString title, std::optional<QUuid> id)
{
    CaptureItem item;
    item.id = id.value_or(QUuid::createUuid());
    item.title = title;
    item.filename = uuidText(item.id) + QStringLiteral(".mp4");
    item.created = ReferenceDate::now();
    item.width = width;
    item.height = height;
    item.isVideo = true;

    // Set on the store's thread while the change is built, and read here after the commit; sharing
    // it keeps it alive for both.
    const auto withPointer = std::make_shared<bool>(false);
    const FeatureHooks& hooks = installedFeatures();
    Editing editing = [item, path, withPointer, &hooks, given = id.has_value()](const QList<CaptureItem>& current) {
        // With an id from the caller, a second call for the same recording makes no change. The
        // method then ends at the saved.changed test below, without touching the source file.
        if (given && indexOf(current, item.id) >= 0) return std::optional<Edit>();
        Edit edit;
        // A take of the recorder's is never written again: it goes in without a copy of its content.
        edit.changes.append(hooks.recorderWorkFile(path) ? LibraryStore::Change::share(item.filename, path)
                                                         : LibraryStore::Change::copy(item.filename, path));
        // Pointer data is stored beside the video under the same base name, which is how remove
        // finds it again.
        if (const auto pointer = hooks.recordingPointer(path)) {
            edit.changes.append(LibraryStore::Change::data(withSuffix(item.filename, QStringLiteral("veskpointer")), *pointer));
            *withPointer = true;
        }
        edit.items.append(item);
        edit.items.append(current);
        return std::optional<Edit>(std::move(edit));
    };
    const QPointer<AppModel> self(this);
    QCoro::Task<Saved> committing = commit(std::move(editing), false);
    const Saved saved = co_await std::move(committing);
    if (!self || !saved.changed) co_return;
    const std::optional<QString> warning = saved.warning;

    setStatus(warning.value_or(*withPointer
        ? QStringLiteral("Recording saved with editable cursor data. Open the editor to export it with cursor effects.")
        : QStringLiteral("Recording saved to your library.")));

    const QString sourceFolder = QDir::cleanPath(QFileInfo(path).absolutePath());
    // The source is deleted only after the commit has succeeded, and only if it is the recorder's
    // own file outside the library folder. Any other source file stays where it is, and a deletion
    // that fails is told with the path.
    if (sourceFolder != QDir::cleanPath(QFileInfo(library_).absoluteFilePath()) && hooks.recorderWorkFile(path)
        && !QFile::remove(path)) {
        const QString kept = QStringLiteral("Recording saved. An extra recovery copy remains at %1.").arg(path);
        // A warning of the commit is a sentence of its own; both stay in the status line.
        setStatus(warning ? *warning + QLatin1Char(' ') + kept : kept);
    }

    if (showRecordingQuickAccess_) {
        if (onQuickAccess) onQuickAccess(item);
    } else if (onShowLibrary) {
        onShowLibrary();
    }
}

QCoro::Task<std::optional<QString>> AppModel::updateImage(CaptureItem item, QSize size, QByteArray png,
                                                          std::optional<QByteArray> project)
{
    // The bytes are the store's now: nothing else holds the encoded pictures while they are written.
    Editing editing = [id = item.id, size, png = std::exchange(png, {}), project = std::exchange(project, std::nullopt)](
                          const QList<CaptureItem>& current) {
        const int index = indexOf(current, id);
        // A recording's file is a video: an edited still must never be written over it.
        if (index < 0 || current.at(index).isVideo) {
            throw VeskError(QStringLiteral("This capture is no longer in the library. Export your edit to keep a copy."));
        }
        Edit edit;
        edit.items = current;
        CaptureItem& record = edit.items[index];
        record.width = size.width();
        record.height = size.height();
        // Counts each saved edit, with a missing revision taken as 0: the first edit gives 1, and
        // a record at 3 goes to 4.
        record.imageRevision = record.imageRevision.value_or(0) + 1;
        edit.changes.append(LibraryStore::Change::data(record.filename, png));
        // Without project data only the picture is written, and a project file already there is
        // not mentioned in the change.
        if (project) edit.changes.append(LibraryStore::Change::data(record.idText() + QStringLiteral(".vesk"), *project));
        return std::optional<Edit>(std::move(edit));
    };
    QCoro::Task<Saved> committing = commit(std::move(editing), false);
    // Failures pass to the caller as exceptions, and a warning is returned. The model is not
    // touched after the wait, so no guard is needed here.
    co_return (co_await std::move(committing)).warning;
}

void AppModel::remove(const CaptureItem& item)
{
    const FeatureHooks& hooks = installedFeatures();
    commitAndReport([this, id = item.id, &hooks](const QList<CaptureItem>& current) {
        const int index = indexOf(current, id);
        if (index < 0) return std::optional<Edit>();
        // File names come from the record in the current list rather than from the caller's copy,
        // which may be out of date.
        const CaptureItem& record = current.at(index);
        Edit edit;
        edit.changes = {LibraryStore::Change::remove(record.filename),
                        LibraryStore::Change::remove(record.idText() + QStringLiteral(".vesk"))};
        if (record.isVideo) {
            // The companions share the recording's base name: for "x.mp4" they are "x.veskvideo"
            // and "x.veskpointer".
            edit.changes.append(LibraryStore::Change::remove(withSuffix(record.filename, QStringLiteral("veskvideo"))));
            edit.changes.append(LibraryStore::Change::remove(withSuffix(record.filename, QStringLiteral("veskpointer"))));
            // Copies of an unusable edit project that the recording editor kept go with the recording.
            for (const QString& copy : hooks.recoveredProjectCopies(Files::join(library_, record.filename))) {
                // Changes name files within the library folder, so the path is cut down to its
                // last part.
                edit.changes.append(LibraryStore::Change::remove(QFileInfo(copy).fileName()));
            }
        }
        for (const CaptureItem& other : current) {
            if (other.id != id) edit.items.append(other);
        }
        return std::optional<Edit>(std::move(edit));
    }, true, QStringLiteral("Moved capture and its editable files to Trash."));
}

void AppModel::importImages()
{
    FilePanels::OpenRequest request;
    request.filterName = QStringLiteral("Images");
    request.allowedSuffixes = importTypes;
    request.multipleSelection = true;
    QList<QUrl> urls;
    for (const QString& path : Platform::filePanels().chooseFiles(request)) urls.append(QUrl::fromLocalFile(path));
    addImageFiles(urls);
}

void AppModel::addImageFiles(const QList<QUrl>& urls)
{
    QList<QUrl> local;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) local.append(url);
    }
    if (local.isEmpty()) return;
    const bool idle = pendingImageFiles_.isEmpty();
    // Taken before the files are appended, so the signal is sent only if no saving was under way
    // already.
    const bool wasSaving = saving();
    pendingImageFiles_.append(local);
    if (!wasSaving) Q_EMIT savingChanged();
    // A run is in progress and reaches the appended files by itself. Starting a second one would
    // add files twice, and resetting the counters would spoil the closing summary.
    if (!idle) return;
    imageFileRun_ = {};
    scheduleNextImageFile();
}

void AppModel::scheduleNextImageFile()
{
    // Going through the event loop between files lets input and repainting happen during a long
    // run.
    QTimer::singleShot(0, this, [this] { addNextImageFile(); });
}

void AppModel::stopAddingImageFiles()
{
    const int dropped = imageFileRun_.dropped;
    // Keeps the file at the front, which is the one being added, and drops those behind it. The
    // count from before shows whether this call dropped any, so a repeated call does not repeat
    // the message.
    dropImageFiles(1);
    // Seen when the quit is then called off.
    if (imageFileRun_.dropped > dropped) {
        setStatus(imageFileRun_.dropped == 1
            ? QStringLiteral("Vesk stopped adding the opened files to quit; one was not added. Open it again to add it.")
            : QStringLiteral("Vesk stopped adding the opened files to quit; %1 were not added. Open them again to add them.")
                  .arg(imageFileRun_.dropped));
    }
}

void AppModel::dropImageFiles(qsizetype kept)
{
    if (pendingImageFiles_.size() <= kept) return;
    // With five files waiting and one kept, four are counted as dropped and the second file gives
    // its name. Later calls add to the count but leave the name, so it stays that of the first
    // file dropped.
    imageFileRun_.dropped += int(pendingImageFiles_.size() - kept);
    if (imageFileRun_.firstDropped.isEmpty()) {
        imageFileRun_.firstDropped = fileName(localPath(pendingImageFiles_.at(kept)));
    }
    pendingImageFiles_.resize(kept);
    if (kept == 0 && !saving()) Q_EMIT savingChanged();
}

void AppModel::noteUnaddedImageFiles()
{
    dropImageFiles(0);
    if (imageFileRun_.dropped == 0) return;
    store_.noteForNextStart(imageFileRun_.dropped == 1
        ? QStringLiteral("Vesk quit before it added the opened file \"%1\" to the library; open it again to add it.")
              .arg(imageFileRun_.firstDropped)
        : QStringLiteral("Vesk quit before it added %1 of the opened files to the library, from \"%2\" on; open them "
                         "again to add them.").arg(imageFileRun_.dropped).arg(imageFileRun_.firstDropped));
    // Set back so that a second call does not write the same note again.
    imageFileRun_.dropped = 0;
}

QCoro::Task<> AppModel::addNextImageFile()
{
    if (pendingImageFiles_.isEmpty()) co_return;
    const QUrl url = pendingImageFiles_.first();
    const QByteArray path = localPath(url);
    const QString name = fileName(path);
    struct Read {
        std::optional<QImage> image;
        QString reason;
    };
    // A large picture is decoded off the main thread, its alpha kept straight: premultiplied and stored again,
    // its translucent pixels would lose levels.
    QCoro::Task<Read> reading = inBackground([path] {
        Read read{ImageInput::readNative(path, 0, ImageInput::Alpha::straight), QString()};
        if (!read.image) read.reason = ImageInput::unreadableReason(path);
        return read;
    });
    const QPointer<AppModel> self(this);
    Read read = co_await std::move(reading);
    if (!self) co_return;
    if (read.image) {
        // Titles lose the last suffix: "trip.2.png" becomes "trip.2". A name whose only dot comes
        // first, such as ".png", is kept whole.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        try {
            // added still counts the files before this one, so exactly the first
            // maximumEditedImageFiles successful ones ask for the editor. Refused files do not use
            // up a place.
            QCoro::Task<CaptureItem> adding = add(*std::exchange(read.image, std::nullopt), dot > 0 ? name.left(dot) : name,
                                                  imageFileRun_.added < maximumEditedImageFiles, std::nullopt);
            co_await std::move(adding);
            if (!self) co_return;
            // The first file that opens no editor brings the library forward, where the rest arrive.
            if (++imageFileRun_.added == maximumEditedImageFiles + 1 && onShowLibrary) onShowLibrary();
        } catch (const std::exception& error) {
            if (!self) co_return;
            reportFailure(error);
            ++imageFileRun_.refused;
            // reportFailure has just put the reason in the status line; it is kept because the
            // closing summary replaces that line.
            imageFileRun_.refusal = status_;
        }
    } else {
        setStatus(unreadableFile(name, read.reason));
        ++imageFileRun_.refused;
        imageFileRun_.refusal = status_;
    }
    // Removed only now: until the last file is in, later hand-offs join this run.
    pendingImageFiles_.removeFirst();
    if (!pendingImageFiles_.isEmpty()) {
        // Up to the limit, the message for each added capture stays; beyond it, progress is shown
        // instead.
        if (imageFileRun_.added >= maximumEditedImageFiles) {
            setStatus(QStringLiteral("Adding images to the library: %1 added, %2 to go…")
                          .arg(imageFileRun_.added)
                          .arg(pendingImageFiles_.size()));
        }
        scheduleNextImageFile();
        co_return;
    }
    // Were the limit 10 and 12 files added, the summary would name the first 10 and the other 2.
    // At or below the limit there is no summary, and the last file's own message remains.
    const int unopened = imageFileRun_.added - maximumEditedImageFiles;
    if (unopened > 0) {
        QString sentence = QStringLiteral("Added %1 images to the library; the first %2 were opened and the other %3 are "
                                          "in the library.")
                               .arg(imageFileRun_.added)
                               .arg(maximumEditedImageFiles)
                               .arg(unopened);
        if (imageFileRun_.refused == 1) {
            sentence += QLatin1Char(' ') + imageFileRun_.refusal;
        } else if (imageFileRun_.refused > 1) {
            sentence += QStringLiteral(" %1 files could not be added. The last one: %2")
                            .arg(imageFileRun_.refused)
                            .arg(imageFileRun_.refusal);
        }
        setStatus(sentence);
    }
    // A refusal also brings the library forward, even if all the files that did get in were
    // opened.
    if (imageFileRun_.refused > 0 && onShowLibrary) onShowLibrary();
    if (!saving()) Q_EMIT savingChanged();
}

void AppModel::pasteImage()
{
    // Taken before the counter goes up, so that the signal marks the change from idle to saving
    // and not each further paste.
    const bool wasSaving = saving();
    ++pastesRunning_;
    if (!wasSaving) Q_EMIT savingChanged();
    // The reader is obtained here but called on the clipboard thread, where waiting for the other
    // program does not block the interface.
    addPasted(Platform::clipboard().reader());
}

QCoro::Task<> AppModel::addPasted(std::function<Clipboard::Content()> take)
{
    struct Read {
        std::optional<QImage> image;
        QString refusal;
    };
    // The clipboard is read and its picture decoded off the main thread, on a thread of their own: the program
    // holding the clipboard may take seconds to answer. The picture comes first, then the files it names; when
    // none reads, the first one says why. Alpha is kept straight, as for an imported file.
    QCoro::Task<Read> reading = inBackground(
        [take = std::move(take)] {
            const Clipboard::Content content = take();
            Read read;
            // A refusal by the clipboard itself ends the attempt before any picture or file is
            // tried.
            if (!content.refusal.isEmpty()) {
                read.refusal = content.refusal;
                return read;
            }
            if (!content.picture.isEmpty()) {
                read.image = ImageInput::decode(content.picture, 0, ImageInput::Alpha::straight);
                if (read.image) return read;
                read.refusal = QStringLiteral("Could not paste the picture on the clipboard: %1.")
                                   .arg(ImageInput::unreadableDataReason(content.picture));
            }
            for (const QUrl& url : content.files) {
                if (!url.isLocalFile()) continue;
                const QByteArray path = localPath(url);
                read.image = ImageInput::readNative(path, 0, ImageInput::Alpha::straight);
                if (read.image) return read;
                if (read.refusal.isEmpty()) read.refusal = unreadableFile(fileName(path), ImageInput::unreadableReason(path));
            }
            // Reached without a reason when the clipboard holds neither a picture nor a local
            // file.
            if (read.refusal.isEmpty()) read.refusal = QStringLiteral("Copy an image first, then paste it here.");
            return read;
        },
        &clipboardPool());
    const QPointer<AppModel> self(this);
    Read read = co_await std::move(reading);
    if (!self) co_return;
    if (read.image) {
        try {
            QCoro::Task<CaptureItem> adding = add(*std::exchange(read.image, std::nullopt), QStringLiteral("Pasted image"),
                                                  true, std::nullopt);
            co_await std::move(adding);
        } catch (const std::exception& error) {
            if (self) reportFailure(error);
        }
        if (!self) co_return;
    } else {
        setStatus(read.refusal);
    }
    // What reading, converting and saving the picture took, taken in or refused, goes back to the system.
    ProcessMemory::giveBack();
    // Lowered on both the success and the refusal path once the result has been dealt with, so a
    // paste counts as running until its message is set.
    --pastesRunning_;
    if (!saving()) Q_EMIT savingChanged();
}

void AppModel::copy(const CaptureItem& item)
{
    if (item.isVideo) {
        // A recording goes on the clipboard as a reference to its file, so nothing has to be read
        // or decoded here.
        Platform::clipboard().setFileUrls({QUrl::fromLocalFile(Files::join(library_, item.filename))});
        setStatus(QStringLiteral("Copied to clipboard."));
        return;
    }
    copyPicture(Files::join(library_, item.filename));
}

QCoro::Task<> AppModel::copyPicture(QString path)
{
    QCoro::Task<ImageTools::Copied> copying = ImageTools::copyFile(std::move(path));
    const QPointer<AppModel> self(this);
    const ImageTools::Copied copied = co_await std::move(copying);
    if (!self) co_return;
    // A copy made since has its own sentence.
    if (copied == ImageTools::Copied::unreadable) setStatus(QStringLiteral("Could not open this capture to copy it."));
    if (copied == ImageTools::Copied::yes) setStatus(QStringLiteral("Copied to clipboard."));
}

void AppModel::exportCapture(const CaptureItem& item)
{
    // Both flags are needed: reportFailure clears isBusy_ for any failed work, so exportRunning_
    // is what still prevents a second export while one is open.
    if (isBusy_ || exportRunning_) return;
    if (item.isVideo) {
        // Recordings have no image export; they are handed to the editor instead.
        if (onEdit) onEdit(item);
        return;
    }
    setIsBusy(true);
    exportRunning_ = true;
    runExport(item);
}

QCoro::Task<> AppModel::runExport(CaptureItem item)
{
    QPointer<AppModel> self(this);
    // A large picture is decoded off the main thread.
    QCoro::Task<std::optional<QImage>> reading = inBackground([path = Files::join(library_, item.filename)] {
        return ImageInput::read(path);
    });
    std::optional<QImage> image = co_await std::move(reading);
    if (!self) co_return;
    std::optional<QString> written;
    std::optional<QString> failure;
    if (!image) {
        failure = QStringLiteral("Could not open this capture for export.");
    } else {
        try {
            // The picture is moved into the export, so this coroutine does not hold a second
            // reference to it while the export runs.
            auto presenting = installedFeatures().exportImage(*std::exchange(image, std::nullopt), item.title, exportOptions());
            written = co_await presenting;
        } catch (const std::exception& error) {
            failure = describe(error);
        }
    }
    if (!self) co_return;
    // If the export returns neither a path nor an error, the status line is left as it was.
    if (written) setStatus(QStringLiteral("Exported %1.").arg(QFileInfo(*written).fileName()));
    if (failure) setStatus(*failure);
    exportRunning_ = false;
    setIsBusy(false);
}

void AppModel::toggleFavorite(const CaptureItem& item)
{
    commitAndReport([id = item.id](const QList<CaptureItem>& current) {
        const int index = indexOf(current, id);
        if (index < 0) return std::optional<Edit>();
        Edit edit;
        edit.items = current;
        // The value is flipped in the current record, not taken from the caller's copy. Two quick
        // clicks with the same copy therefore switch it on and off again.
        edit.items[index].favorite = !edit.items[index].favorite;
        return std::optional<Edit>(std::move(edit));
    }, false, std::nullopt);
}

QList<CaptureItem> AppModel::filtered() const
{
    QList<CaptureItem> result;
    for (const CaptureItem& item : items_) {
        // Each category excludes what does not belong, so any other category name lets everything
        // through. The search then needs a match in the title or in the recognised text, ignoring
        // case: "inv" finds a screenshot that shows "Invoice".
        if (category_ == QLatin1String("Favorites") && !item.favorite) continue;
        if (category_ == QLatin1String("Recordings") && !item.isVideo) continue;
        if (category_ == QLatin1String("Screenshots") && item.isVideo) continue;
        if (!search_.isEmpty() && !item.title.contains(search_, Qt::CaseInsensitive)
            && !item.recognizedText.contains(search_, Qt::CaseInsensitive)) {
            continue;
        }
        result.append(item);
    }
    return result;
}

void AppModel::chooseCaptureBackground()
{
    // Imports write to the same file, so a second one is not started while the first is running.
    if (importingBackground_) return;
    FilePanels::OpenRequest request;
    request.filterName = QStringLiteral("Images");
    request.allowedSuffixes = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"),
                               QStringLiteral("heif"), QStringLiteral("tif"), QStringLiteral("tiff")};
    request.prompt = QStringLiteral("Use background");
    request.message = QStringLiteral("Vesk keeps a local copy. The image fills the capture, cropping from the center.");
    const QStringList chosen = Platform::filePanels().chooseFiles(request);
    if (chosen.isEmpty()) return;
    setImportingBackground(true);
    // Started from the event loop, so this call returns before the import begins.
    QTimer::singleShot(0, this, [this, source = chosen.first()] { importBackground(source); });
}

QCoro::Task<> AppModel::importBackground(QString source)
{
    QPointer<AppModel> self(this);
    const QString destination = Files::join(library_, QStringLiteral("Assets/CaptureBackground.png"));
    // Decoding, encoding and writing a large picture stay off the main thread.
    QCoro::Task<> importing = inBackground([source, destination] {
        const QImage image = BackgroundImages::load(source);
        Files::createPrivateDirectories(QFileInfo(destination).absolutePath());
        // Written atomically, so an interrupted import does not leave a half-written picture in
        // place of the previous background.
        Files::writeAtomically(destination, ImageTools::png(image));
    });
    QString failure;
    try {
        co_await std::move(importing);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self) co_return;
    // On failure the chosen background and its stored name stay as they were. Both flags are
    // cleared so that another import can be tried.
    if (!failure.isEmpty()) {
        setStatus(failure);
        setIsBusy(false);
        setImportingBackground(false);
        co_return;
    }
    setCaptureBackgroundName(QFileInfo(source).fileName());
    setCaptureBackground(QStringLiteral("Custom image"));
    saveSettings();
    setStatus(QStringLiteral("Custom background saved on this computer."));
    setImportingBackground(false);
}

} // namespace vesk
