// Cost of a journaled commit of one new capture, and of loading a large index, against the floor: one
// plain atomic write of the same index bytes.
//   bench_library_store [rounds]
// Figures: median wall time per operation, and bytes the process sent to storage per operation
// (/proc/self/io write_bytes less cancelled_write_bytes, page granular).
#include "library/CaptureItem.h"
#include "library/Files.h"
#include "library/LibraryStore.h"
#include "library/UuidText.h"
#include "platform/ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace vesk;

namespace {

const QByteArray captureBytes(16 * 1024, 'p'); // a small screenshot file

// A running total for the whole process, so only the difference of two readings means anything.
// When the file cannot be opened both readings are -1, the difference is 0, and report prints a
// byte ratio of 0.0.
qint64 storageBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    qint64 written = 0;
    qint64 cancelled = 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // The two prefixes cannot be confused, since the cancelled line starts with another word;
        // 12 and 22 are their lengths including the colon.
        if (line.startsWith("write_bytes:")) written = line.mid(12).trimmed().toLongLong();
        if (line.startsWith("cancelled_write_bytes:")) cancelled = line.mid(22).trimmed().toLongLong();
    }
    // Cancelled bytes were counted when their pages were dirtied but dropped before reaching
    // storage, for instance by truncating or deleting the file.
    return written - cancelled;
}

// Adds whole words until the text has at least 1000 characters. The longest word takes 9 with its
// space, so a text ends at 1008 at most, which keeps records nearly equal in size.
QString recognizedText(std::mt19937& random)
{
    static const char* words[] = {"invoice", "total", "meeting", "Settings", "error", "build", "deploy", "search", "Profile",
                                  "window", "capture", "Monday", "report", "status", "OK", "Cancel", "download", "update"};
    // The distribution includes both ends, hence the -1.
    std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1);
    QString text;
    while (text.size() < 1000) text += QString::fromLatin1(words[pick(random)]) + QLatin1Char(' ');
    return text;
}

// The text comes from the seeded generator, but the id is new on each run. The file name is built
// from the id, so captures do not share one.
CaptureItem newCapture(std::mt19937& random, double created)
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Screenshot");
    item.filename = item.idText() + QStringLiteral(".png");
    item.created = created;
    item.width = 1920;
    item.height = 1080;
    item.recognizedText = recognizedText(random);
    return item;
}

struct Figure {
    double seconds = 0; // median
    qint64 bytes = 0;   // mean
};

// Runs `step` `rounds` times, timing only it; `reset` runs untimed after each.
Figure measure(int rounds, const std::function<void()>& step, const std::function<void()>& reset)
{
    // Storage is read outside the timed span, and the bytes are added up before `reset` runs, so
    // undoing a step counts towards neither figure. An empty `reset` is skipped.
    std::vector<double> times;
    qint64 bytes = 0;
    for (int i = 0; i < rounds; ++i) {
        const qint64 before = storageBytes();
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes += storageBytes() - before;
        if (reset) reset();
    }
    std::sort(times.begin(), times.end());
    // With an even number of rounds this takes the upper of the two middle times: index 2 of 4. It
    // needs at least one round; main passes 3 or more.
    return {times[times.size() / 2], bytes / rounds};
}

// Both ratios are relative to `floor`, so the floor's own row shows x1.0 for time.
void report(const char* what, const Figure& figure, const Figure& floor)
{
    std::printf("%-34s %9.2f ms %11lld B   x%5.1f time  x%5.1f bytes\n", what, figure.seconds * 1e3,
                static_cast<long long>(figure.bytes), figure.seconds / floor.seconds,
                floor.bytes > 0 ? double(figure.bytes) / double(floor.bytes) : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ProcessMemory::configure(); // the heap as the app sets it up: large blocks get fresh memory of their own
    // An argument that is not a number reads as 0 and is raised to 3.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    std::mt19937 random(7);
    // Holds the libraries and the floor files, and is deleted with its contents when main returns.
    QTemporaryDir root;
    std::printf("rounds %d, capture file %lld B, floor = one atomic write of the same index bytes\n", rounds,
                static_cast<long long>(captureBytes.size()));

    for (const int count : {100, 1000, 10000}) {
        const QString library = root.filePath(QStringLiteral("Library-%1").arg(count));
        QList<CaptureItem> items;
        for (int i = 0; i < count; ++i) items.append(newCapture(random, i));
        Files::createPrivateDirectories(library);
        const QString index = Files::join(library, QStringLiteral("library.json"));
        // The starting index is written directly, so the library is filled without a commit per
        // record; load() then reads it into the store before the first commit.
        Files::writeAtomically(index, CaptureItem::encodeIndex(items));

        LibraryStore store(library);
        store.load();
        const CaptureItem added = newCapture(random, count);
        // The index as it stands after the commit. The floor writes these same bytes, so both rows
        // are compared at the same index size.
        const QList<CaptureItem> grown = QList<CaptureItem>{added} + items;
        const QByteArray grownBytes = CaptureItem::encodeIndex(grown);

        // Each round adds the same capture and the untimed reset removes its record and file
        // again, so every round starts from `count` records.
        const Figure commit = measure(
            rounds, [&] { store.commit(grown, {LibraryStore::Change::data(added.filename, captureBytes)}, false); },
            [&] { store.commit(items, {LibraryStore::Change::remove(added.filename)}, false); });
        // Lies beside the library folder, not in it, so the floor's file is no part of the
        // library.
        const QString floorPath = root.filePath(QStringLiteral("floor-%1.json").arg(count));
        const Figure floor = measure(rounds, [&] { Files::writeAtomically(floorPath, grownBytes); }, {});

        std::printf("\n%d records, index %lld B\n", count, static_cast<long long>(grownBytes.size()));
        report("plain atomic write of the index", floor, floor);
        report("commit of one new capture", commit, floor);
        if (count == 10000) {
            // Builds a new store each round, so nothing held by an earlier one can shorten the
            // load. The last reset has put the index back to 10000 records.
            const Figure load = measure(rounds, [&] { LibraryStore(library).load(); }, {});
            report("load()", load, floor);
        }
    }
    return 0;
}
