// Paint time of the editor canvas while a mark is dragged over a 3840 × 2160 capture with 200 marks, at
// fit zoom and at 100 % (every drag event replaces the moved mark, so the marks are drawn again), and the
// memory one open editor window takes.
#include "editor/canvas/CanvasScrollView.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorWindow.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/document/EditorDocument.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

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

CaptureItem item()
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Screenshot");
    item.width = 3840;
    item.height = 2160;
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
