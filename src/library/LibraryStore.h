#pragma once

#include "library/CaptureItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace vesk {

// The only writer of the library folder: the index "library.json", the capture files and their companion
// files. Every change is one journaled commit that either puts all of its files and the new index in
// place or leaves the library as it was; an interrupted save is finished or undone before the library is
// loaded and before every later commit. Synchronous, and used by one thread at a time: the model loads it on
// the main thread and commits on its store's thread.
class LibraryStore {
public:
    // One file change of a commit; the name is a file directly inside the library folder.
    struct Change {
        enum class Kind { data, copy, share, remove };

        Kind kind = Kind::data;
        QString name;
        QByteArray bytes; // data
        QString source;   // copy and share: a regular file, streamed, never held in memory

        static Change data(const QString& name, const QByteArray& bytes);
        static Change copy(const QString& name, const QString& source);
        // A file that is never written again (a finished recording of Vesk's own): it takes its place in the
        // library without its content being copied where the file system allows, so a long take goes in at once.
        static Change share(const QString& name, const QString& source);
        static Change remove(const QString& name);
    };

    // The step a commit or rollback is about to take, handed to `checkpoint`.
    struct Step {
        enum class Kind { publish, rollback, index };

        Kind kind = Kind::index;
        QString name; // empty for index

        static Step publish(const QString& name);
        static Step rollback(const QString& name);
        static Step index();

        bool operator==(const Step&) const = default;
    };

    // Touches no file.
    explicit LibraryStore(const QString& directory);

    // Called just before each step of a commit and of a rollback; when it throws, that step is not taken
    // and the commit fails as a failure of that step.
    std::function<void(const Step&)> checkpoint;
    // Moves one folder to the Trash; the default is the platform's Trash.
    std::function<void(const QString& path)> moveToTrash;

    // Creates the folder if needed, finishes or undoes an interrupted save, then reads and validates the
    // index. A failure leaves the store unloaded, and it then refuses every commit.
    QList<CaptureItem> load();

    // Puts `changes` and the new index `items` in place together. Returns a warning sentence when the
    // library was saved but the clean-up afterwards failed.
    std::optional<QString> commit(const QList<CaptureItem>& items, const QList<Change>& changes, bool trash);

    // The folder to show the user when files were retained: ".pending-save" while it exists, else
    // "Recovery" when it holds anything.
    std::optional<QString> recoveryFolder() const;
    // Keeps a copy of the library file `name` in a new folder of "Recovery" (before a change replaces a
    // file that could not be read) and returns the copy's path. The file itself is left as it is.
    QString keepRecoveryCopy(const QString& name) const;
    // Keeps the bytes of a refused save's data changes (a new capture that must not be lost) in a new folder
    // of "Recovery" and returns that folder; the library itself is left as it is.
    QString keepRefusedChanges(const QList<Change>& changes) const;
    // Keeps an edit that could not be saved as Vesk quits like a refused save's changes, and notes it for the
    // next load, whose recovery notice then names the folder; returns the folder. When Recovery files have no
    // room, the edit and its note go to a new folder of the temporary folder instead.
    QString keepUnsavedEdit(const QList<Change>& changes) const;
    // Adds a sentence to the recovery notice of the next load, for something Vesk kept as it quit. A notice
    // that cannot be written goes unsaid: what it tells of is kept already.
    void noteForNextStart(const QString& sentence) const;
    // Keeps the bytes of the data changes in a new private folder `name` of `parent` and returns that
    // folder; a failure leaves no folder behind.
    static QString keepChangesIn(const QString& parent, const QString& name, const QList<Change>& changes);
    // Whether a failed save left its staged file `name` behind, in ".pending-save" or in a folder of "Recovery".
    bool retainsStagedFile(const QString& name) const;
    // The sentence the last recovery wants the user to see.
    std::optional<QString> recoveryNotice() const;
    QString directory() const;

    // A name can stand for a file directly inside the library folder: not empty, no leading ".", neither
    // "library.json" nor "Recovery" (under canonical equivalence, exact case), no "/", "\" or NUL.
    static bool isValidFileName(const QString& name);

private:
    struct Entry {
        QString name;
        bool hadOriginal = false;
        bool removes = false;
    };

    struct Journal {
        std::int64_t version = 1;
        std::optional<QByteArray> before;
        QByteArray after;
        QList<Entry> entries;
        bool trash = false;
        // `after` and `before` as the record holds them (base64): each index is encoded once, and the
        // text of `after` serves again as the next commit's `before`.
        QByteArray afterText;
        std::optional<QByteArray> beforeText;

        // The bytes the sorted-key encoder writes, in two parts that share the texts instead of copying them:
        // the index texts, known before the files are staged, then the rest.
        QList<QByteArrayView> head() const;
        QByteArray tail() const;
        static Journal decode(const QByteArray& bytes);
    };

    static void validate(const QList<CaptureItem>& items);
    static bool namesAreDistinctAndValid(const QList<QString>& names);

    QString path(const QString& name) const;
    QString pendingPath() const;
    std::optional<QByteArray> currentIndex() const;
    void checkIndex(const QString& sentence) const;
    // After a commit wrote `index`; `text` is its base64 text when the commit made it.
    void replaceExpectedIndex(const QByteArray& index, const std::optional<QByteArray>& text);
    void reach(const Step& step) const;

    void stage(const QList<Change>& changes, Journal& journal) const;
    // How a file reaches its temporary name before the rename: a copy, or a second name for the same file.
    enum class Placement { copy, share };
    void publish(const QString& source, const QString& target, Placement placement) const;
    void rollback(const Journal& journal) const;
    // The "Recovery" folder, created when missing; refused when something else stands at its place (the
    // sentence names where the originals stay).
    QString recoveryDirectory(const QString& originals) const;
    QString retainPending(const QString& name) const;
    void finish(const Journal& journal) const;
    // Sets a failed save aside in "Recovery"; only called while handling `failure`.
    [[noreturn]] void failSave(const std::exception& failure) const;
    // Moves the notes of edits kept while quitting into the recovery notice.
    void takeQuitNotice();
    // Whether a staging folder without a journal holds anything the user could use.
    bool holdsUsableFiles(const QString& pending) const;
    void recover();

    QString directory_;
    std::optional<QString> recoveryNotice_;
    std::optional<QByteArray> expectedIndex_;
    // The base64 text of `expectedIndex_` once a commit has made it.
    std::optional<QByteArray> expectedIndexText_;
    // The memory of the index and its text a commit replaced, reused by the next commit: for a large library,
    // taking fresh memory for them costs more than writing them.
    QByteArray spareIndex_;
    QByteArray spareIndexText_;
    bool loaded_ = false;
};

} // namespace vesk
