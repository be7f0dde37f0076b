// Time to repaint the area selection overlay after one pointer move during a drag, on a 3840 × 2160 display
// (1920 × 1080 points at scale 2) with its still as preview and the loupe on: the whole display, and what the
// view really repaints (only the area of the selection, its label and the loupe, old and new).
#include "capture/SelectionView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace vesk;

namespace {

QImage photoLikeStill(QSize size)
{
    QImage still(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(still.scanLine(y));
        for (int x = 0; x < size.width(); ++x) line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
    }
    return still;
}

void send(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, {});
    QApplication::sendEvent(&view, &event);
}

void prepare(SelectionView& view, const QImage& still)
{
    view.resize(1920, 1080);
    view.setPixelScale(2);
    view.setPreview(QPixmap::fromImage(still));
    view.setPreviewPixels(still);
    send(view, QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton);
}

QPointF nextPointer(double& step)
{
    step = step > 500 ? 0 : step + 3;
    return {600 + step, 500 + step / 2};
}

// Shown on the offscreen platform at scale 2: the move, then the repaint, of the whole display (argument 1)
// or of the area the view asks for (argument 0).
void dragMove(benchmark::State& state)
{
    const bool wholeDisplay = state.range(0) != 0;
    const QImage still = photoLikeStill({3840, 2160});
    SelectionView view;
    prepare(view, still);
    view.show();
    QApplication::processEvents();
    double step = 0;
    for (auto _ : state) {
        send(view, QEvent::MouseMove, nextPointer(step), Qt::LeftButton);
        if (wholeDisplay) view.update();
        QApplication::processEvents();
    }
}
BENCHMARK(dragMove)->ArgName("wholeDisplay")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
