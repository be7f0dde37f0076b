// Paint time of the editor canvas while a mark is dragged over a 3840 × 2160 capture with 200 marks, at
// fit zoom and at 100 % (every drag event replaces the moved mark, so the marks are drawn again), the
// memory one open editor window takes, and how long an 8000 × 6000 picture takes to show sharp after ten
// quick zoom steps.
#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorWindow.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/document/EditorDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include <unistd.h>

using namespace vesk;

namespace {

QImage photoLike(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(230, 200, 120));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(3);
    for (int i = 0; i < 400; ++i) {
        painter.fillRect(QRectF(random.bounded(size.width()), random.bounded(size.height()), 40 + random.bounded(400), 10 + random.bounded(60)),
                         QColor::fromRgb(random.generate() | 0xff000000));
    }
    return image;
}

QList<Annotation> marks(int count)
{
    static const EditTool tools[] = {EditTool::rectangle, EditTool::arrow, EditTool::ellipse, EditTool::line};
    QRandomGenerator random(7);
    QList<Annotation> list;
    for (int i = 0; i < count; ++i) {
        Annotation a;
        a.id = QUuid::createUuid();
        a.tool = tools[i % 4];
        a.start = QPointF(random.bounded(3600.0), random.bounded(1900.0));
        a.end = a.start + QPointF(20 + random.bounded(240.0), 20 + random.bounded(200.0));
        a.ink = Ink{1, 0.31, 0.28, 1};
        a.width = 5;
        list.append(a);
    }
    return list;
}

CaptureItem item(QSize size = {3840, 2160})
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Screenshot");
    item.width = size.width();
    item.height = size.height();
    return item;
}

std::shared_ptr<EditorDocument> largeDocument()
{
    auto doc = std::make_shared<EditorDocument>(photoLike({3840, 2160}), item(), std::nullopt, nullptr);
    doc->setAnnotations(marks(200));
    return doc;
}

// Resident memory of the process in bytes.
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// What opening one editor window on the capture adds to the process, painted once at fit zoom. Registered
// first: freed large blocks of a run before it would be reused without showing.
void editorMemory(benchmark::State& state)
{
    for (auto _ : state) {
        QApplication::processEvents();
        const double before = residentBytes();
        {
            auto doc = largeDocument();
            EditorWindow window(doc, nullptr, false);
            window.resize(1180, 800);
            window.show();
            QApplication::processEvents();
            window.canvasView()->canvas()->repaint();
            state.counters["openEditorMiB"] = (residentBytes() - before) / (1024.0 * 1024.0);
        }
    }
}
BENCHMARK(editorMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// One drag event of a move: the mark moves by a pixel, then the canvas repaints what is visible.
void dragFrame(benchmark::State& state)
{
    const bool fullSize = state.range(0) != 0;
    auto doc = largeDocument();
    EditorWindow window(doc, nullptr, false);
    window.resize(1180, 800);
    window.show();
    if (fullSize) window.zoomState().setZoom(1);
    QApplication::processEvents();
    QApplication::processEvents();
    EditorCanvas& canvas = *window.canvasView()->canvas();
    QList<Annotation> list = doc->annotations();
    double step = 0;
    for (auto _ : state) {
        step = step > 200 ? 0 : step + 1;
        list[0].start = QPointF(1000 + step, 600);
        list[0].end = QPointF(1200 + step, 760);
        doc->setAnnotations(list);
        canvas.repaint();
    }
    state.counters["imageScale"] = canvas.imageScale();
}
BENCHMARK(dragFrame)->ArgName("fullSize")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ten zoom steps of 1.25 from fit on an 8000 × 6000 photo, one painted frame each, as quick as the editor
// takes them; timed until the canvas has the picture at the last step's scale. Also the longest step.
void rapidZoom(benchmark::State& state)
{
    const QSize size(8000, 6000);
    const QImage photo = photoLike(size);
    double longestStep = 0;
    for (auto _ : state) {
        auto doc = std::make_shared<EditorDocument>(photo, item(size), std::nullopt, nullptr);
        EditorWindow window(doc, nullptr, false);
        window.resize(1180, 800);
        window.show();
        EditorCanvas& canvas = *window.canvasView()->canvas();
        // Opened and sharp at fit first.
        const auto sharpAt = [&](double scale) {
            const std::optional<QImage> picture = doc->renderAnnotations(std::nullopt, scale, std::nullopt);
            return picture && picture->width() == int(std::ceil(scale * size.width()));
        };
        QApplication::processEvents();
        while (!sharpAt(canvas.imageScale())) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double fit = window.canvasView()->displayedZoom();

        QElapsedTimer clock;
        clock.start();
        for (int step = 1; step <= 10; ++step) {
            QElapsedTimer stepClock;
            stepClock.start();
            window.zoomState().setZoom(fit * std::pow(1.25, step));
            QApplication::processEvents();
            canvas.repaint();
            longestStep = std::max(longestStep, stepClock.nsecsElapsed() / 1e6);
        }
        const double last = std::min(canvas.imageScale(), 1.0);
        while (!sharpAt(last)) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["lastScale"] = last;
    }
    state.counters["longestStepMs"] = longestStep;
}
BENCHMARK(rapidZoom)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
