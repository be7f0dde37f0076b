// Opening a text mark of the largest length a project holds: fitting its box (one layout) and drawing it
// (another), for words and for one unbroken run, in the largest font and the narrowest box, where line
// breaking costs the most. The editor does both on the main thread.
#include "editor/document/Annotation.h"
#include "editor/document/AnnotationRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace vesk;

namespace {

Annotation longest(bool words)
{
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.tool = EditTool::text;
    mark.width = 40; // the largest font
    mark.textStyle = AnnotationTextStyle{};
    mark.text = words ? QStringLiteral("lorem ipsum ").repeated(Annotation::maximumTextLength / 12)
                      : QString(Annotation::maximumTextLength, QLatin1Char('w'));
    return mark;
}

void fitAndDraw(benchmark::State& state)
{
    const Annotation mark = longest(state.range(0) == 1);
    QImage canvas(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const Annotation fitted = mark.fittingText(std::nullopt, 1.0); // the narrowest box
        QPainter painter(&canvas);
        AnnotationRenderer::drawAnnotations({fitted}, painter, canvas.width(), canvas.height(), {});
        benchmark::DoNotOptimize(fitted.end);
    }
}
BENCHMARK(fitAndDraw)->Arg(1)->Arg(0)->ArgName("words")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
