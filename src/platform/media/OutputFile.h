#pragma once

#include <QByteArray>
#include <QString>

namespace vesk::media {

// A new file that shows at its target only once it is complete. It is written unnamed in the target's folder
// (O_TMPFILE) where the file system allows that, so that a process killed while writing leaves nothing there;
// elsewhere, and when `visible` asks for it, under a hidden ".vesk-write-<UUID>-<target's name>" name in that
// folder (the target's name left out when it is very long). Created
// private to the user. `commit()` gives it the target's name in one step, replacing what was there; destroyed
// before that, it removes what it wrote.
class OutputFile {
public:
    // `what` names the file in error sentences ("the video"). The file gets `mode` less the umask: private,
    // unless it goes to a folder the user chose.
    OutputFile(const QString& target, const QString& extension, const QString& what, bool visible = false,
               unsigned mode = 0600);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A name that opens this very file, and the same for FFmpeg ("file:" and the name).
    QString path() const;
    QByteArray url() const;

    // Flushes the file to the disk and moves it onto the target. Throws PlatformError.
    void commit();
    // Puts what was written to the file so far on the disk, with its hidden name the first time: a power loss
    // keeps it. Throws PlatformError.
    void syncWritten();

    // Whether a file name is one of the hidden names given to files being written.
    static bool isHiddenName(const QString& fileName);
    // The name, without its extension, of the target a hidden file was written for; empty when it does not say.
    static QString targetOfHiddenName(const QString& fileName);

private:
    QString target_;
    QString extension_;
    QString what_;
    QString hidden_;   // the hidden name, while the file has one
    int unnamed_ = -1; // the unnamed file's descriptor
    int synced_ = -1;  // the hidden file's descriptor, once its writing has been synced
    bool committed_ = false;

    QString newHiddenPath() const;
};

} // namespace vesk::media
