#pragma once

// A small library that moves from one generation to the next, for the store tests and the saving processes
// the crash tests kill. Generation 0 holds a.png "A0" and b.png "B0"; generation g > 0 holds a.png "A<g>" and
// the recording c<g>.mp4 "C<g>". Each step replaces a.png, copies in the next recording and removes the
// previous one (b.png at first), as a deletion that goes to the Trash.
#include "library/CaptureItem.h"
#include "library/Files.h"
#include "library/LibraryStore.h"

#include <QMap>

namespace vesk::test {

struct Generation {
    QList<CaptureItem> items;
    QMap<QString, QByteArray> files;
};

inline CaptureItem scenarioRecord(const QString& id, const QString& filename, double created)
{
    CaptureItem item;
    item.id = QUuid::fromString(id);
    item.title = QStringLiteral("Screenshot");
    item.filename = filename;
    item.created = created;
    item.width = 4;
    item.height = 3;
    return item;
}

inline QString recordingName(int g)
{
    return QStringLiteral("c%1.mp4").arg(g);
}

inline Generation generation(int g)
{
    CaptureItem a = scenarioRecord(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"), QStringLiteral("a.png"), 0);
    Generation result;
    result.files[a.filename] = "A" + QByteArray::number(g);
    if (g == 0) {
        const CaptureItem b = scenarioRecord(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"), QStringLiteral("b.png"), 1);
        result.items = {a, b};
        result.files[b.filename] = "B0";
        return result;
    }
    a.imageRevision = g;
    CaptureItem c = scenarioRecord(QStringLiteral("00000000-0000-4000-8000-%1").arg(g, 12, 10, QLatin1Char('0')), recordingName(g), g);
    c.isVideo = true;
    result.items = {c, a};
    result.files[c.filename] = "C" + QByteArray::number(g);
    return result;
}

// The generation a loaded library is at, read from the revision of a.png.
inline int generationOf(const QList<CaptureItem>& items)
{
    for (const CaptureItem& item : items) {
        if (item.filename == QStringLiteral("a.png")) return item.imageRevision.value_or(0);
    }
    return -1;
}

inline void writeGeneration(const QString& library, int g)
{
    const Generation state = generation(g);
    Files::createPrivateDirectories(library);
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
        Files::writeAtomically(Files::join(library, it.key()), it.value());
    }
    Files::writeAtomically(Files::join(library, QStringLiteral("library.json")), CaptureItem::encodeIndex(state.items));
}

// Commits generation g + 1 over generation g; the new recording is copied from a file in `work`.
inline std::optional<QString> commitNext(LibraryStore& store, int g, const QString& work)
{
    const Generation next = generation(g + 1);
    const QString name = recordingName(g + 1);
    const QString source = Files::join(work, name);
    Files::removeFile(source);
    Files::writeAtomically(source, next.files[name]);
    const QList<LibraryStore::Change> changes = {
        LibraryStore::Change::data(QStringLiteral("a.png"), next.files[QStringLiteral("a.png")]),
        LibraryStore::Change::copy(name, source),
        LibraryStore::Change::remove(g == 0 ? QStringLiteral("b.png") : recordingName(g)),
    };
    return store.commit(next.items, changes, true);
}

} // namespace vesk::test
