#include "library/LibraryStore.h"

#include "library/Files.h"
#include "library/Json.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/Trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vesk {

namespace {

const QString indexName = QStringLiteral("library.json");
const QString pendingName = QStringLiteral(".pending-save");
const QString recoveryName = QStringLiteral("Recovery");
const QString journalName = QStringLiteral("journal.json");
const QString originalsName = QStringLiteral("originals");
const QString proposedName = QStringLiteral("proposed");
// In "Recovery": what the next start tells the user about edits kept there while Vesk was quitting.
const QString quitNoticeName = QStringLiteral(".quit-notice");
constexpr qint64 quitNoticeLimit = 64 * 1024;
// In the temporary folder: an edit kept while quitting when Recovery files had no room for it.
const QString editFolderPrefix = QStringLiteral("Vesk edit ");
const QString invalidRecord = QStringLiteral("The library recovery record is invalid. No capture files were changed.");

QString canonical(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C);
}

QString stem(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The file names an index lists, in canonical form.
QSet<QString> listedNames(const QList<CaptureItem>& items)
{
    QSet<QString> names;
    for (const CaptureItem& item : items) names.insert(canonical(item.filename));
    return names;
}

// Stems of the files a commit may write for an index: a record's file and its companions (the project
// "<id>.vesk", and files beside the capture that share its stem).
QSet<QString> ownedStems(const QList<CaptureItem>& items)
{
    QSet<QString> stems;
    for (const CaptureItem& item : items) {
        stems.insert(canonical(stem(item.filename)));
        stems.insert(item.idText());
    }
    return stems;
}

// Whether any file is in the folder or below it: empty folders keep nothing for the user.
bool holdsFiles(const QString& folder)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    return files.hasNext();
}

bool sameFile(const QString& first, const QString& second)
{
    struct stat a {};
    struct stat b {};
    return ::lstat(QFile::encodeName(first).constData(), &a) == 0 && ::lstat(QFile::encodeName(second).constData(), &b) == 0
           && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

LibraryStore::Change LibraryStore::Change::data(const QString& name, const QByteArray& bytes)
{
    return {Kind::data, name, bytes, {}};
}

LibraryStore::Change LibraryStore::Change::copy(const QString& name, const QString& source)
{
    return {Kind::copy, name, {}, source};
}

LibraryStore::Change LibraryStore::Change::share(const QString& name, const QString& source)
{
    return {Kind::share, name, {}, source};
}

LibraryStore::Change LibraryStore::Change::remove(const QString& name)
{
    return {Kind::remove, name, {}, {}};
}

LibraryStore::Step LibraryStore::Step::publish(const QString& name)
{
    return {Kind::publish, name};
}

LibraryStore::Step LibraryStore::Step::rollback(const QString& name)
{
    return {Kind::rollback, name};
}

LibraryStore::Step LibraryStore::Step::index()
{
    return {Kind::index, {}};
}

QList<QByteArrayView> LibraryStore::Journal::head() const
{
    // The two index copies go in as base64 text, which needs no escaping: for a large library, running them
    // through the encoder would dominate the cost of a save.
    QList<QByteArrayView> pieces{"{\"after\":\"", afterText};
    if (beforeText) pieces << "\",\"before\":\"" << *beforeText;
    return pieces;
}

QByteArray LibraryStore::Journal::tail() const
{
    Json::Sorted list = Json::Sorted::array();
    for (const Entry& entry : entries) {
        Json::Sorted line;
        line["name"] = Json::text(entry.name);
        line["hadOriginal"] = entry.hadOriginal;
        line["removes"] = entry.removes;
        list.push_back(std::move(line));
    }
    return "\",\"entries\":" + Json::encode(list) + ",\"trash\":" + (trash ? "true" : "false") + ",\"version\":" +
           QByteArray::number(version) + '}';
}

LibraryStore::Journal LibraryStore::Journal::decode(const QByteArray& bytes)
{
    const Json::Sorted object = Json::parse(bytes, QStringLiteral("The library recovery record"));
    Json::object(object, "library recovery record");
    Journal journal;
    journal.version = Json::integerAt(object, "version");
    journal.before = Json::optionalBase64At(object, "before");
    journal.after = Json::base64At(object, "after");
    for (const auto& line : Json::arrayAt(object, "entries")) {
        Json::object(line, "entries");
        journal.entries.append({Json::stringAt(line, "name"), Json::booleanAt(line, "hadOriginal"),
                                Json::booleanAt(line, "removes")});
    }
    journal.trash = Json::booleanAt(object, "trash");
    return journal;
}

LibraryStore::LibraryStore(const QString& directory)
    : moveToTrash([](const QString& path) { Platform::trash().moveToTrash(path); })
    , directory_(directory)
{
}

QString LibraryStore::directory() const
{
    return directory_;
}

std::optional<QString> LibraryStore::recoveryNotice() const
{
    return recoveryNotice_;
}

bool LibraryStore::isValidFileName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(u'\0'))) return false;
    const QString form = canonical(name);
    return form != indexName && form != recoveryName;
}

bool LibraryStore::namesAreDistinctAndValid(const QList<QString>& names)
{
    QSet<QString> seen;
    for (const QString& name : names) {
        if (!isValidFileName(name)) return false;
        const QString form = canonical(name);
        if (seen.contains(form)) return false;
        seen.insert(form);
    }
    return true;
}

void LibraryStore::validate(const QList<CaptureItem>& items)
{
    QSet<QUuid> ids;
    QList<QString> names;
    names.reserve(items.size());
    for (const CaptureItem& item : items) {
        ids.insert(item.id);
        names.append(item.filename);
    }
    if (ids.size() != items.size() || !namesAreDistinctAndValid(names)) {
        throw VeskError(QStringLiteral("The library index contains duplicate or invalid capture records. Its files were left untouched."));
    }
}

QString LibraryStore::path(const QString& name) const
{
    return Files::join(directory_, name);
}

QString LibraryStore::pendingPath() const
{
    return path(pendingName);
}

std::optional<QByteArray> LibraryStore::currentIndex() const
{
    const QString index = path(indexName);
    if (!Files::regularFileExists(index)) return std::nullopt;
    return Files::readAll(index);
}

void LibraryStore::checkIndex(const QString& sentence) const
{
    const QString index = path(indexName);
    const bool unchanged = Files::regularFileExists(index) ? expectedIndex_ && Files::hasContent(index, *expectedIndex_)
                                                           : !expectedIndex_;
    if (!unchanged) throw VeskError(sentence);
}

void LibraryStore::replaceExpectedIndex(const QByteArray& index, const std::optional<QByteArray>& text)
{
    if (expectedIndex_) spareIndex_ = std::move(*expectedIndex_);
    if (expectedIndexText_) spareIndexText_ = std::move(*expectedIndexText_);
    expectedIndex_ = index;
    expectedIndexText_ = text;
}

void LibraryStore::reach(const Step& step) const
{
    if (checkpoint) checkpoint(step);
}

QList<CaptureItem> LibraryStore::load()
{
    Files::createPrivateDirectories(directory_);
    recover();
    // An index write cut short by a crash leaves its temporary copy of the index beside it; a copy that
    // cannot be removed does no harm, so it never stops the load.
    try {
        Files::removeAtomicWriteLeftovers(path(indexName));
    } catch (const std::exception&) {
    }
    const std::optional<QByteArray> bytes = currentIndex();
    const QList<CaptureItem> items = bytes ? CaptureItem::decodeIndex(*bytes) : QList<CaptureItem>{};
    validate(items);
    expectedIndex_ = bytes;
    expectedIndexText_.reset();
    loaded_ = true;
    takeQuitNotice();
    return items;
}

void LibraryStore::takeQuitNotice()
{
    const auto tell = [this](const QString& text) { recoveryNotice_ = recoveryNotice_ ? *recoveryNotice_ + QLatin1Char(' ') + text : text; };
    const QString notice = Files::join(path(recoveryName), quitNoticeName);
    try {
        if (Files::regularFileExists(notice)) {
            const QString text = QString::fromUtf8(Files::readUpTo(notice, quitNoticeLimit));
            Files::removeFile(notice);
            tell(text);
        }
    } catch (const std::exception&) {
    }
    // Edits kept in the temporary folder, each with its note; only this user's own folders are read.
    const QDir temporary(QDir::tempPath());
    for (const QString& name : temporary.entryList({editFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString note = Files::join(temporary.filePath(name), quitNoticeName);
        try {
            struct stat owner {};
            if (::lstat(QFile::encodeName(temporary.filePath(name)).constData(), &owner) != 0 || owner.st_uid != ::getuid()) continue;
            if (!Files::regularFileExists(note)) continue;
            const Json::Sorted object = Json::parse(Files::readUpTo(note, quitNoticeLimit), QStringLiteral("The note of a kept edit"));
            if (Json::stringAt(object, "library") != directory_) continue;
            const QString text = Json::stringAt(object, "notice");
            Files::removeFile(note);
            tell(text);
        } catch (const std::exception&) {
        }
    }
}

std::optional<QString> LibraryStore::recoveryFolder() const
{
    const QString pending = pendingPath();
    if (Files::exists(pending)) return pending;
    const QString recovery = path(recoveryName);
    const QDir folder(recovery);
    if (folder.exists() && !folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
        return recovery;
    }
    return std::nullopt;
}

std::optional<QString> LibraryStore::commit(const QList<CaptureItem>& items, const QList<Change>& changes, bool trash)
{
    if (!loaded_) {
        throw VeskError(QStringLiteral("The library could not be loaded. Its files have been left untouched. Repair the library and reopen Vesk before saving."));
    }
    recover();
    if (Files::exists(pendingPath())) {
        throw VeskError(recoveryNotice_.value_or(QStringLiteral("Finish recovering the previous save before saving again.")));
    }
    checkIndex(QStringLiteral("The library changed outside Vesk. Reopen Vesk before saving so existing captures are not overwritten."));
    validate(items);
    QList<QString> names;
    for (const Change& change : changes) names.append(change.name);
    if (!namesAreDistinctAndValid(names)) throw VeskError(QStringLiteral("This capture has an invalid library filename."));
    const QByteArray after = CaptureItem::encodeIndex(items, std::move(spareIndex_));

    if (changes.isEmpty()) {
        reach(Step::index());
        checkIndex(QStringLiteral("The library changed outside Vesk. Reopen Vesk before saving."));
        Files::writeAtomically(path(indexName), after);
        replaceExpectedIndex(after, std::nullopt);
        return std::nullopt;
    }

    if (expectedIndex_ == after) throw VeskError(QStringLiteral("A capture change must include an updated library record."));

    Journal journal;
    journal.before = expectedIndex_;
    journal.after = after;
    journal.trash = trash;
    // The new index goes to its temporary file first, so the disk writes it while the save is staged; it
    // replaces the old index only at the commit point.
    std::optional<Files::PreparedWrite> index;
    try {
        index.emplace(path(indexName), QList<QByteArrayView>{after});
        if (expectedIndex_ && !expectedIndexText_) {
            expectedIndexText_.emplace();
            Json::appendBase64(*expectedIndexText_, *expectedIndex_);
        }
        journal.beforeText = expectedIndexText_;
        journal.afterText = std::move(spareIndexText_);
        journal.afterText.resize(0);
        Json::appendBase64(journal.afterText, after);
        stage(changes, journal);
    } catch (const std::exception& failure) {
        failSave(failure);
    }

    // From here on library files change; the index rename is the commit point.
    try {
        for (const Entry& entry : journal.entries) {
            reach(Step::publish(entry.name));
            const QString target = path(entry.name);
            if (!entry.removes) {
                // A staged file is never written again, and it is on disk already: it takes its place under a
                // second name instead of being copied and flushed once more.
                publish(Files::join(Files::join(pendingPath(), proposedName), entry.name), target, Placement::share);
            } else if (entry.hadOriginal) {
                Files::removeFile(target);
            }
        }
        reach(Step::index());
        checkIndex(QStringLiteral("The library index changed while saving. Reopen Vesk before trying again."));
        index->commit();
    } catch (const std::exception& failure) {
        try {
            rollback(journal);
        } catch (const std::exception& rollbackFailure) {
            throw VeskError(QStringLiteral("Saving stopped and recovery is still needed. Keep Vesk open and free disk space. "
                                           "The original and attempted files are retained at %1. %2")
                                .arg(pendingPath(), describe(rollbackFailure)));
        }
        failSave(failure);
    }
    replaceExpectedIndex(after, journal.afterText);

    try {
        finish(journal);
    } catch (const std::exception& failure) {
        return QStringLiteral("The library was saved, but cleanup could not finish. %1").arg(describe(failure));
    }
    return std::nullopt;
}

void LibraryStore::stage(const QList<Change>& changes, Journal& journal) const
{
    const QString pending = pendingPath();
    const QString originals = Files::join(pending, originalsName);
    const QString proposed = Files::join(pending, proposedName);
    Files::createPrivateDirectories(originals);
    Files::createPrivateDirectories(proposed);
    // The index texts are nearly all of the journal: they go to its temporary file first and are on their
    // way to disk while the files are staged. The journal takes its name only once it is complete.
    Files::PreparedWrite record(Files::join(pending, journalName), journal.head());
    for (const Change& change : changes) {
        const QString target = path(change.name);
        const Entry entry{change.name, Files::regularFileExists(target), change.kind == Change::Kind::remove};
        if (entry.hadOriginal) Files::copyRegularFile(target, Files::join(originals, change.name));
        switch (change.kind) {
        case Change::Kind::data:
            Files::PreparedWrite(Files::join(proposed, change.name), {change.bytes}).commit(false);
            break;
        case Change::Kind::copy:
        case Change::Kind::share:
            if (!Files::regularFileExists(change.source)) {
                throw VeskError(QStringLiteral("The source recording could not be found. Nothing was added to the library."));
            }
            if (change.kind == Change::Kind::copy) {
                Files::copyRegularFile(change.source, Files::join(proposed, change.name));
            } else {
                Files::shareRegularFile(change.source, Files::join(proposed, change.name));
                // On the disk like a copy; a content already there costs nothing to sync.
                Files::syncFile(Files::join(proposed, change.name));
            }
            break;
        case Change::Kind::remove:
            break;
        }
        journal.entries.append(entry);
    }
    // The backups and staged files must be on disk before the journal that points at them, and the
    // journal before the first library file changes. Each file was flushed as it was written; each folder
    // that received files is flushed once.
    const bool backedUp = std::any_of(journal.entries.cbegin(), journal.entries.cend(), [](const Entry& entry) { return entry.hadOriginal; });
    if (backedUp) Files::syncDirectory(originals);
    Files::syncDirectory(proposed);
    record.append(journal.tail());
    record.commit();
    Files::syncDirectory(directory_);
}

void LibraryStore::publish(const QString& source, const QString& target, Placement placement) const
{
    Files::regularFileExists(target);
    const QString temporary = Files::join(pendingPath(), QStringLiteral(".publish-") + newUuidText());
    try {
        if (placement == Placement::share) {
            Files::shareRegularFile(source, temporary);
        } else {
            Files::copyRegularFile(source, temporary);
        }
        Files::rename(temporary, target);
    } catch (...) {
        try {
            Files::removeFile(temporary);
        } catch (...) {
        }
        throw;
    }
}

void LibraryStore::rollback(const Journal& journal) const
{
    const QString originals = Files::join(pendingPath(), originalsName);
    if (Files::kind(originals) != Files::Kind::Directory) {
        throw VeskError(QStringLiteral("The original capture backup folder is unavailable."));
    }
    // Every backup must be there before the first file is restored.
    for (const Entry& entry : journal.entries) {
        if (entry.hadOriginal && !Files::regularFileExists(Files::join(originals, entry.name))) {
            throw VeskError(QStringLiteral("An original capture backup is unavailable: %1.").arg(entry.name));
        }
    }
    // Only a file the commit added goes; one the restored index lists stays whatever the journal says.
    const QSet<QString> listed = journal.before ? listedNames(CaptureItem::decodeIndex(*journal.before)) : QSet<QString>{};
    for (const Entry& entry : journal.entries) {
        reach(Step::rollback(entry.name));
        const QString target = path(entry.name);
        if (entry.hadOriginal) {
            // A backup stays a copy of its own: it is what the user keeps should the restored file change.
            publish(Files::join(originals, entry.name), target, Placement::copy);
        } else if (!entry.removes && !listed.contains(canonical(entry.name)) && Files::regularFileExists(target)) {
            Files::removeFile(target);
        }
    }
}

QString LibraryStore::recoveryDirectory(const QString& originals) const
{
    const QString recovery = path(recoveryName);
    Files::createPrivateDirectories(recovery);
    if (Files::kind(recovery) != Files::Kind::Directory) {
        throw VeskError(QStringLiteral("The recovery location is not a regular folder. Original files are retained at %1.").arg(originals));
    }
    return recovery;
}

QString LibraryStore::keepRecoveryCopy(const QString& name) const
{
    if (!isValidFileName(name)) throw VeskError(QStringLiteral("The library file name \"%1\" is not valid.").arg(name));
    const QString recovery = recoveryDirectory(path(name));
    const QString folder = Files::join(recovery, newUuidText());
    Files::createPrivateDirectories(folder);
    const QString copy = Files::join(folder, name);
    Files::copyRegularFile(path(name), copy);
    Files::syncFile(copy);
    Files::syncDirectory(folder);
    Files::syncDirectory(recovery);
    return copy;
}

QString LibraryStore::keepRefusedChanges(const QList<Change>& changes) const
{
    const QString recovery = path(recoveryName);
    Files::createPrivateDirectories(recovery);
    if (Files::kind(recovery) != Files::Kind::Directory) {
        throw VeskError(QStringLiteral("The recovery location %1 is not a regular folder.").arg(recovery));
    }
    try {
        return keepChangesIn(recovery, newUuidText(), changes);
    } catch (const std::exception&) {
        QDir().rmdir(recovery); // only when the failed attempt left it empty
        throw;
    }
}

QString LibraryStore::keepUnsavedEdit(const QList<Change>& changes) const
{
    QString folder;
    try {
        folder = keepRefusedChanges(changes);
    } catch (const std::exception&) {
        // The library's disk may be the full one: the temporary folder is often on another. The note goes with
        // the edit, since the library may have no room for it either.
        folder = keepChangesIn(QDir::tempPath(), editFolderPrefix + newUuidText(), changes);
        Json::Sorted note;
        note["library"] = Json::text(directory_);
        note["notice"] = Json::text(QStringLiteral("Vesk was closed while an edit could not be saved and Recovery files had no "
                                                   "room for it, so it was kept at %1; move it somewhere safe.").arg(folder));
        try {
            Files::writeAtomically(Files::join(folder, quitNoticeName), Json::encode(note));
        } catch (const std::exception&) {
        }
        return folder;
    }
    noteForNextStart(
        QStringLiteral("Vesk was closed while an edit could not be saved; the edit was kept in Recovery files at %1.").arg(folder));
    return folder;
}

void LibraryStore::noteForNextStart(const QString& sentence) const
{
    try {
        const QString recovery = path(recoveryName);
        Files::createPrivateDirectories(recovery);
        const QString notice = Files::join(recovery, quitNoticeName);
        QByteArray text;
        if (Files::regularFileExists(notice)) text = Files::readUpTo(notice, quitNoticeLimit) + ' ';
        Files::writeAtomically(notice, text + sentence.toUtf8());
    } catch (const std::exception&) {
    }
}

QString LibraryStore::keepChangesIn(const QString& parent, const QString& name, const QList<Change>& changes)
{
    for (const Change& change : changes) {
        if (change.kind == Change::Kind::data && !isValidFileName(change.name)) {
            throw VeskError(QStringLiteral("This capture has an invalid library filename."));
        }
    }
    const QString folder = Files::join(parent, name);
    Files::createPrivateDirectories(folder);
    try {
        for (const Change& change : changes) {
            if (change.kind == Change::Kind::data) Files::writeAtomically(Files::join(folder, change.name), change.bytes);
        }
        Files::syncDirectory(parent);
    } catch (const std::exception&) {
        // The user is pointed at a folder only when it holds the whole capture.
        try {
            Files::removeRecursively(folder);
        } catch (const std::exception&) {
        }
        throw;
    }
    return folder;
}

bool LibraryStore::retainsStagedFile(const QString& name) const
{
    const QString staged = Files::join(proposedName, name);
    try {
        if (Files::kind(Files::join(pendingPath(), staged)) == Files::Kind::Regular) return true;
        const QDir recovery(path(recoveryName));
        for (const QString& folder : recovery.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (Files::kind(Files::join(recovery.filePath(folder), staged)) == Files::Kind::Regular) return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

QString LibraryStore::retainPending(const QString& name) const
{
    const QString recovery = recoveryDirectory(pendingPath());
    const QString retained = Files::join(recovery, name);
    Files::rename(pendingPath(), retained);
    Files::syncDirectory(recovery);
    Files::syncDirectory(directory_);
    return retained;
}

void LibraryStore::finish(const Journal& journal) const
{
    if (!journal.trash) {
        Files::removeRecursively(pendingPath());
        return;
    }
    const QString retained = retainPending(QStringLiteral("Vesk deleted capture ") + newUuidText());
    try {
        moveToTrash(retained);
    } catch (const std::exception& failure) {
        throw VeskError(QStringLiteral("Linux could not move the deleted capture to Trash. Its files remain at %1. %2")
                            .arg(retained, describe(failure)));
    }
}

void LibraryStore::failSave(const std::exception& failure) const
{
    // Called from a handler: a bare throw passes the handled failure on unchanged.
    if (!Files::exists(pendingPath())) throw;
    // Failed before a single file was staged or backed up (a full disk, for one): the empty folders are no
    // recovery files, and they go.
    if (!holdsFiles(pendingPath())) {
        bool removed = true;
        try {
            Files::removeRecursively(pendingPath());
        } catch (const std::exception&) {
            removed = false;
        }
        if (removed) {
            throw VeskError(QStringLiteral("Could not save this capture. Existing library files were preserved. %1").arg(describe(failure)));
        }
    }
    QString retained;
    try {
        retained = retainPending(newUuidText());
    } catch (const VeskError&) {
        throw;
    } catch (const std::exception& retainFailure) {
        throw VeskError(QStringLiteral("Could not save this capture. Keep Vesk open and free disk space, then retry. Recovery files remain at %1. %2")
                            .arg(pendingPath(), describe(retainFailure)));
    }
    throw VeskError(QStringLiteral("Could not save this capture. Existing library files were preserved. Recovery files: %1. %2")
                        .arg(retained, describe(failure)));
}

bool LibraryStore::holdsUsableFiles(const QString& pending) const
{
    const QDir folder(pending);
    QDirIterator files(pending, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QFileInfo info = files.fileInfo();
        if (info.isDir() && !info.isSymLink()) continue;
        const QString relative = folder.relativeFilePath(file);
        const QString parent = QFileInfo(relative).path();
        // Temporary fragments of writes that were cut short.
        if (info.fileName().startsWith(QLatin1Char('.'))) continue;
        // Backups: without a journal, the files they were taken from are unchanged or the save was finished.
        if (parent == originalsName) continue;
        // A staged file already in the library under its own name.
        if (parent == proposedName && sameFile(file, path(info.fileName()))) continue;
        return true;
    }
    return false;
}

void LibraryStore::recover()
{
    const QString pending = pendingPath();
    if (!Files::exists(pending)) return;
    if (Files::kind(pending) != Files::Kind::Directory) {
        throw VeskError(QStringLiteral("The recovery location is not a regular folder. It was left untouched."));
    }
    const QString journalPath = Files::join(pending, journalName);
    if (!Files::regularFileExists(journalPath)) {
        // Cut short during staging, or after its clean-up began: the library itself is consistent. What holds
        // nothing the user could use goes; a folder that cannot be removed is set aside instead.
        if (!holdsUsableFiles(pending)) {
            try {
                Files::removeRecursively(pending);
                Files::syncDirectory(directory_);
                return;
            } catch (const std::exception&) {
            }
        }
        retainPending(newUuidText());
        return;
    }

    const Journal journal = Journal::decode(Files::readAll(journalPath));
    QList<QString> names;
    for (const Entry& entry : journal.entries) names.append(entry.name);
    if (journal.version != 1 || journal.entries.isEmpty() || !namesAreDistinctAndValid(names) || journal.before == journal.after) {
        throw VeskError(invalidRecord);
    }
    const QList<CaptureItem> after = CaptureItem::decodeIndex(journal.after);
    validate(after);
    if (journal.before) validate(CaptureItem::decodeIndex(*journal.before));
    // A commit writes only files of the records its new index holds; a journal naming any other file was
    // not written by a commit, and nothing it says can be acted on.
    const QSet<QString> stems = ownedStems(after);
    for (const Entry& entry : journal.entries) {
        if (!entry.removes && !stems.contains(canonical(stem(entry.name)))) {
            throw VeskError(invalidRecord);
        }
    }

    const std::optional<QByteArray> current = currentIndex();
    if (current == journal.after) {
        try {
            finish(journal);
        } catch (const std::exception& failure) {
            recoveryNotice_ = QStringLiteral("Your library was saved. Cleanup still needs attention: %1").arg(describe(failure));
        }
        return;
    }
    if (current == journal.before) {
        rollback(journal);
        retainPending(newUuidText());
        recoveryNotice_ = QStringLiteral("An interrupted save was recovered. Previous captures are restored; the attempted edit is in Recovery files.");
        return;
    }
    throw VeskError(QStringLiteral("The library changed during an interrupted save. Recovery files are at %1; they have not been overwritten.").arg(pending));
}

} // namespace vesk
