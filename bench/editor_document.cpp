// Pointer-event costs of the editor document (snapping queries, pen hit tests) and the memory that undo
// keeps for marks-only edits of a large capture.
#include "editor/document/AnnotationGuideIndex.h"
#include "editor/document/EditorDocument.h"

#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace {

Annotation rectangle(QRandomGenerator& random)
{
    Annotation a;
    a.id = QUuid::createUuid();
    a.tool = EditTool::rectangle;
    a.start = QPointF(random.bounded(3800.0), random.bounded(2100.0));
    a.end = a.start + QPointF(10 + random.bounded(300.0), 10 + random.bounded(200.0));
    a.width = 4;
    return a;
}

QList<Annotation> marks(int count)
{
    QRandomGenerator random(7);
    QList<Annotation> list;
    for (int i = 0; i < count; ++i) list.append(rectangle(random));
    return list;
}

void guideIndexBuild(benchmark::State& state)
{
    const QList<Annotation> list = marks(1000);
    for (auto _ : state) {
        AnnotationGuideIndex index(QRectF(0, 0, 3840, 2160), list, std::nullopt);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(guideIndexBuild)->Unit(benchmark::kMicrosecond);

// 10,000 queries per iteration: moved rectangles and dragged points, half each.
void guideIndexQueries(benchmark::State& state)
{
    const AnnotationGuideIndex index(QRectF(0, 0, 3840, 2160), marks(1000), std::nullopt);
    QRandomGenerator random(11);
    QList<QRectF> rects;
    for (int i = 0; i < 5000; ++i) rects.append(QRectF(random.bounded(3800.0), random.bounded(2100.0), 120, 80));
    const QList<AnnotationGuideIndex::Axis> axes{AnnotationGuideIndex::Axis::x, AnnotationGuideIndex::Axis::y};
    for (auto _ : state) {
        for (const QRectF& rect : rects) {
            benchmark::DoNotOptimize(index.moving(rect, 1.5));
            benchmark::DoNotOptimize(index.point(rect.center(), 1.5, rect.topLeft(), axes));
        }
    }
}
BENCHMARK(guideIndexQueries)->Unit(benchmark::kMillisecond);

// A missed click tests every piece of the stroke: the worst case.
void penHitTest(benchmark::State& state)
{
    Annotation stroke;
    stroke.tool = EditTool::pen;
    stroke.width = 4;
    stroke.smoothed = state.range(0) == 1;
    for (int i = 0; i < 5000; ++i) stroke.points.append(QPointF(i * 0.7, 500 + 200 * std::sin(i / 40.0)));
    for (auto _ : state) benchmark::DoNotOptimize(stroke.hitTest(QPointF(1700, 100), 6));
}
BENCHMARK(penHitTest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

qint64 residentPeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Peak memory growth from before the capture exists to after 30 undoable edits of marks, as a ratio to one
// copy of the base image. Snapshots share the image, so the ratio stays near 1.
void undoMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const qint64 before = residentPeakKiB();
        QImage image(5472, 3648, QImage::Format_ARGB32_Premultiplied); // 20 megapixels
        image.fill(Qt::white);
        const double imageKiB = image.sizeInBytes() / 1024.0;
        CaptureItem item;
        item.id = QUuid::createUuid();
        EditorDocument doc(image, item, std::nullopt, nullptr);
        QRandomGenerator random(3);
        for (int i = 0; i < 30; ++i) doc.add(rectangle(random));
        state.counters["undoSteps"] = double(doc.undoStack().size());
        state.counters["peakRatio"] = (residentPeakKiB() - before) / imageKiB;
    }
}
BENCHMARK(undoMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
