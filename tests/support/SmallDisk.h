#pragma once

#include <QByteArray>
#include <QString>

namespace vesk::test {

// A small file system of its own (tmpfs) mounted on a folder, so a test can fill a disk; unmounted when the
// fixture goes. Mounting needs root: where it is refused, mounted() is false and reason() says why.
class SmallDisk {
public:
    SmallDisk(const QString& folder, const QByteArray& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString reason() const { return reason_; }
    QString path() const { return folder_; }
    // Mounts it again read-only, which refuses root's writes too; false when the system refuses.
    bool makeReadOnly() const;
    // Takes the room left, but for about `spare` bytes, with a file named "filler".
    void fill(qint64 spare = 0) const;

private:
    QString folder_;
    bool mounted_ = false;
    QString reason_;
};

} // namespace vesk::test
