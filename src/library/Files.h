#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace vesk {

// File operations the library and other stores build on. OS failures are thrown as PlatformError sentences.
class Files {
public:
    enum class Kind { Absent, Regular, Directory, Other };

    // What is at the path, without following a final symbolic link. A missing item, or a parent that is
    // not a folder, is Absent.
    static Kind kind(const QString& path);

    // True for a regular file, false when nothing is there; anything else throws the sentence
    // "Expected a regular file at <path>. It was left untouched."
    static bool regularFileExists(const QString& path);

    // Whether anything is at the path, following symbolic links (a link to nothing is absent).
    static bool exists(const QString& path);

    // The whole content of a regular file; a symbolic link is refused.
    static QByteArray readAll(const QString& path);
    // At most the first maximum bytes of a regular file, for readers that refuse files over a size: asking
    // for one byte more than allowed tells a file that grew past it. A symbolic link is refused.
    static QByteArray readUpTo(const QString& path, qint64 maximum);

    // Whether the regular file holds exactly these bytes, compared chunk by chunk without loading it whole;
    // a symbolic link is refused like in readAll.
    static bool hasContent(const QString& path, const QByteArray& bytes);

    // Copies a regular file (never through a symbolic link) to a new file, streaming the bytes and keeping
    // the source's modification time (its FileIdentity). The target must not exist; a failed copy leaves no target behind.
    // The copy is 0600 unless another mode is given (the umask applies to it).
    static void copyRegularFile(const QString& source, const QString& target, unsigned mode = 0600);
    // The same with the target named relative to an open folder (AT_FDCWD for the working folder), so the
    // folder cannot be swapped for another between the caller's checks and the copy.
    static void copyRegularFileAt(const QString& source, int directory, const QString& target, unsigned mode = 0600);
    // Gives a regular file a second name: a hard link, or a copy as above where the file system has no
    // links. Only for a file that is never written in place again, since both names may share one content.
    static void shareRegularFile(const QString& source, const QString& target);

    // Replaces the file with these bytes all at once: a temporary file in the same folder is written,
    // flushed to disk and renamed over the target, and the folder is flushed. New files are 0600 unless
    // another mode is given (the umask applies to it).
    static void writeAtomically(const QString& path, const QByteArray& bytes, unsigned mode = 0600);
    // The same for bytes given in pieces, written one after another.
    static void writeAtomically(const QString& path, const QList<QByteArrayView>& pieces, unsigned mode = 0600);

    // An atomic replacement begun ahead of time: the bytes go to the temporary file at once and start on
    // their way to disk while the caller does other work; `commit` flushes them, renames the file over the
    // target and flushes the folder. Dropped without a commit, the temporary file is deleted.
    class PreparedWrite {
    public:
        PreparedWrite(const QString& path, const QList<QByteArrayView>& pieces, unsigned mode = 0600);
        ~PreparedWrite();
        PreparedWrite(const PreparedWrite&) = delete;
        PreparedWrite& operator=(const PreparedWrite&) = delete;

        // More bytes after those already written, for content whose end is known only later.
        void append(QByteArrayView bytes);
        // `flushFolder` false leaves the folder's flush to a caller that puts several files into one folder
        // and flushes it once after the last.
        void commit(bool flushFolder = true);

    private:
        QString path_;
        QString temporary_;
        int fd_ = -1;
        bool committed_ = false;
    };
    // Deletes the temporary files that writes of this path left behind when the process died mid-write.
    // Only for a sole writer: a write in progress elsewhere would lose its temporary file.
    static void removeAtomicWriteLeftovers(const QString& path);

    // Creates the folder and any missing parents; folders it creates are 0700. Existing ones keep their mode.
    static void createPrivateDirectories(const QString& path);

    static void rename(const QString& from, const QString& to);
    // Renames whatever is at `from` (a file of any kind, a link itself, a folder), failing when `to` exists.
    static void renameWithoutReplacing(const QString& from, const QString& to);
    static void removeFile(const QString& path);
    static void removeRecursively(const QString& path);
    static void syncFile(const QString& path);
    static void syncDirectory(const QString& path);

    static QString join(const QString& directory, const QString& name);
    // The path with the last extension of its file name replaced, or added when the name has none (a name that
    // only starts with a dot has none): "clip.final.mp4" becomes "clip.final.<extension>".
    static QString replacingExtension(const QString& path, const QString& extension);
};

} // namespace vesk
