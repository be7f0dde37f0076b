#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace vesk {

// The captures whose text recognition has not finished, kept in a file of their own beside the library's
// index (".recognition-pending", one UUID a line) so the index keeps its format: a capture is listed from
// its save until its recognition ends, and one still listed at the next start was cut short. Best effort:
// a list that cannot be read or written only means a capture is not recognised again.
class RecognitionBacklog {
public:
    explicit RecognitionBacklog(const QString& libraryFolder);

    QList<QUuid> ids() const;
    void add(const QUuid& id) const;
    void remove(const QUuid& id) const;

private:
    void write(const QList<QUuid>& ids) const;

    QString path_;
};

} // namespace vesk
