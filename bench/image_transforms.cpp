// Whole-image transforms of a 7680 × 4320 capture with 50 marks: the main-thread flattening, the transform
// itself, and the memory that 30 undoable transforms keep against 30 copies of the base image.
#include "editor/document/EditorDocument.h"
#include "library/ImageTools.h"

#include "Measure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTransform>

#include <cstdio>
#include <functional>

using namespace vesk;

namespace {

// The canvas size that the marks' ranges and the printed picture size depend on. At 4 bytes a
// pixel it comes to 132,710,400 bytes, which main prints as 126 MiB after integer division.
constexpr int width = 7680;
constexpr int height = 4320;

// Reads one field of /proc/self/status. The key carries its colon, so for "VmRSS:" the text after
// it is trimmed and cut at the first space, leaving the number without its unit. Returns -1 when
// no line starts with the key.
qint64 statusKiB(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Resets the peak resident size so the next phase measures its own peak.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // If the file cannot be opened the peak is left alone, and the next VmHWM reading can then
    // still hold an earlier phase's peak.
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

QList<Annotation> marks()
{
    // The fixed seed gives each document marks of the same sizes and places, so the transforms are
    // compared on equal work; only the ids differ.
    QRandomGenerator random(11);
    const EditTool tools[] = {EditTool::rectangle, EditTool::ellipse, EditTool::arrow, EditTool::line, EditTool::redact, EditTool::pixelate};
    QList<Annotation> list;
    for (int i = 0; i < 50; ++i) {
        Annotation a;
        a.id = QUuid::createUuid();
        a.tool = tools[i % 6];
        // The margins keep marks inside the picture: x starts below 7080 and grows by less than
        // 520, y starts below 3920 and grows by less than 320.
        a.start = QPointF(random.bounded(double(width - 600)), random.bounded(double(height - 400)));
        a.end = a.start + QPointF(20 + random.bounded(500.0), 20 + random.bounded(300.0));
        a.ink = Ink{1, 0.3, 0.2, 1};
        a.width = 6;
        list.append(a);
    }
    return list;
}

QImage capture()
{
    // A photo-like gradient so no step works on a flat colour.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each channel wraps at 256: x = 300, y = 10 gives red 44, green 10, blue 54. Alpha is
        // 255, so the values are valid as premultiplied pixels, and writing each pixel makes a
        // prior fill unnecessary.
        for (int x = 0; x < width; ++x) row[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return image;
}

std::unique_ptr<EditorDocument> document(const QImage& base)
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    auto doc = std::make_unique<EditorDocument>(base, item, std::nullopt, nullptr);
    doc->setAnnotations(marks());
    return doc;
}

// Wall time of a single run, not a best or median of several.
double milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Times flattening, the bare image transform on the flattened picture, and the document's own
// operation, so the cost the document adds to the transform can be read off.
void transform(const char* name, const QImage& base, const std::function<QImage(const QImage&)>& alone,
               const std::function<void(EditorDocument&)>& operation)
{
    auto doc = document(base);
    const double flatten = milliseconds([&] { doc->renderAnnotations(std::nullopt, 1, std::nullopt); });
    // Rendered a second time because the timed call discards its result.
    const QImage flat = *doc->renderAnnotations(std::nullopt, 1, std::nullopt);
    const double only = milliseconds([&] { alone(flat); });
    // A new document, so the operation does not start from one that was already rendered.
    doc = document(base);
    // Taken once the flattened picture and the new document exist, so their memory belongs to the
    // baseline and not to the operation's peak.
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    const double whole = milliseconds([&] { operation(*doc); });
    const qint64 peak = statusKiB("VmHWM:");
    std::printf("%-8s flatten %7.1f ms   transform alone %7.1f ms   whole operation %7.1f ms   peak +%lld MiB over %lld MiB\n", name,
                flatten, only, whole, (peak - before) / 1024, before / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed; no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage base = capture();
    const qint64 baseMiB = qint64(base.sizeInBytes()) / (1024 * 1024);
    std::printf("capture %d x %d, %lld MiB, 50 marks\n", width, height, baseMiB);
    bench::notePeakReset();

    transform("rotate", base, [](const QImage& image) { return image.transformed(QTransform().rotate(-90)); }, [](EditorDocument& d) { d.rotate(); });
    transform("flip", base, [](const QImage& image) { return image.mirrored(true, false); }, [](EditorDocument& d) { d.flip(true); });
    transform("resize", base, [](const QImage& image) { return ImageTools::resize(image, 3840, 2160); }, [](EditorDocument& d) { d.resize(3840); });

    // 30 undoable transforms: each undo step keeps the base image it replaced.
    auto doc = document(base);
    // The document already exists here, so the growth printed below is what the flips add to it.
    const qint64 start = statusKiB("VmRSS:");
    resetPeak();
    const double elapsed = milliseconds([&] {
        // The argument alternates, so each direction runs 15 times.
        for (int i = 0; i < 30; ++i) doc->flip(i % 2 == 0);
    });
    std::printf("30 flips %.0f ms: resident +%lld MiB, peak +%lld MiB, undo steps %lld; 30 copies of the base are %lld MiB\n", elapsed,
                (statusKiB("VmRSS:") - start) / 1024, (statusKiB("VmHWM:") - start) / 1024, qint64(doc->undoStack().size()), 30 * baseMiB);
    return 0;
}
