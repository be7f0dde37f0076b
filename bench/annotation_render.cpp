// Rendering a 3840 × 2160 capture with 200 marks (10 pixelations, 2 callouts, 20 text boxes): cold and
// cached at scales 1 and 0.5, one pointer-drag redraw (the cached picture plus the dragged mark), and the
// base image alone as the floor.
#include "editor/document/EditorDocument.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace vesk;

namespace {

// Coordinates of the marks are in pixels of this canvas. mark() subtracts its `side` from both, so
// they must stay larger than that.
constexpr int width = 3840;
constexpr int height = 2160;

// Text drawing needs the QGuiApplication from main, so this can't run during static
// initialization. The loop draws 90 lines, with baselines from y = 20 to y = 2156.
QImage capture()
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(230, 220, 200));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    for (int y = 20; y < height; y += 24) painter.drawText(10, y, QStringLiteral("Settings · General · Appearance · Accounts · Notifications · Privacy"));
    return image;
}

// Starts at least `side` from the right and bottom edges, then extends 20 to just under 20 +
// `side` each way. With 300, x starts below 3540 and ends below 3860, so a mark may pass the edge
// by almost 20 pixels.
Annotation mark(QRandomGenerator& random, EditTool tool, double side = 300)
{
    Annotation a;
    a.id = QUuid::createUuid();
    a.tool = tool;
    a.start = QPointF(random.bounded(width - side), random.bounded(height - side));
    a.end = a.start + QPointF(20 + random.bounded(side), 20 + random.bounded(side));
    a.ink = Ink{1, 0.31, 0.28, 1};
    a.width = 5;
    return a;
}

// The fixed seed gives each benchmark the same layout; only the ids differ. All kinds draw from
// one generator in turn, so inserting a kind or changing a count moves the marks after it.
QList<Annotation> marks()
{
    QRandomGenerator random(5);
    QList<Annotation> list;
    // `shape` runs after mark() has placed the annotation, so it can build on `start` and `end`
    // and override the defaults.
    const auto add = [&](EditTool tool, int count, auto&& shape) {
        for (int i = 0; i < count; ++i) {
            Annotation a = mark(random, tool);
            shape(a, i);
            list.append(a);
        }
    };
    const auto plain = [](Annotation&, int) {};
    add(EditTool::arrow, 30, [](Annotation& a, int i) {
        a.arrowStyle = ArrowStyle::solid;
        // Five of the 30 arrows get a control point 60 pixels above their midpoint and a
        // translucent ink.
        if (i < 5) {
            a.arrowControl = (a.start + a.end) / 2 + QPointF(0, -60);
            a.ink.a = 0.6;
        }
    });
    add(EditTool::rectangle, 30, plain);
    add(EditTool::ellipse, 20, [](Annotation& a, int i) { a.filled = i % 2 == 0; });
    add(EditTool::line, 20, plain);
    add(EditTool::pen, 20, [&](Annotation& a, int) {
        // The 60 points span 236 pixels and nearly two waves, since 59 / 5 is 11.8 radians.
        for (int p = 0; p < 60; ++p) a.points.append(a.start + QPointF(p * 4, 30 * std::sin(p / 5.0)));
        a.smoothed = true;
    });
    add(EditTool::highlight, 20, [](Annotation& a, int) { a.ink = Ink{1, 0.9, 0, 1}; });
    add(EditTool::number, 20, [](Annotation& a, int i) { a.number = i + 1; });
    add(EditTool::redact, 5, plain);
    add(EditTool::ruler, 3, plain);
    add(EditTool::text, 20, [](Annotation& a, int i) {
        a.text = QStringLiteral("Click here to open the settings\nthen choose Accounts");
        a.textStyle = AnnotationTextStyle{};
        // Cycles through values 0 to 6: over 20 boxes, 0 to 5 occur three times and 6 twice.
        a.textStyle->appearance = static_cast<TextAppearance>(i % 7);
        a.width = 6;
        // Comes last because the returned copy replaces the mark, after text, style and width are
        // set.
        a = a.fittingText(std::nullopt, 420);
    });
    add(EditTool::pixelate, 10, plain);
    add(EditTool::magnify, 2, [&](Annotation& a, int) {
        // The casts select the floating-point overload of bounded(), as in mark().
        a.magnifierSource = QPointF(random.bounded(double(width)), random.bounded(double(height)));
        a.magnification = 3;
    });
    return list;
}

struct Fixture {
    EditorDocument document{capture(), CaptureItem{}, std::nullopt, nullptr};
    explicit Fixture(bool withMarks)
    {
        if (withMarks) document.setAnnotations(marks());
    }
};

double scaleOf(const benchmark::State& state)
{
    // Arguments are whole percentages; dividing by 100.0 keeps 50 from becoming 0.
    return state.range(0) / 100.0;
}

// The document keeps its last picture for one scale: a render at another scale first makes the timed one
// start from nothing.
void dropCachedPicture(EditorDocument& document, const benchmark::State& state)
{
    // Half the timed scale never equals it: 1 is preceded by 0.5, and 0.5 by 0.25.
    document.renderAnnotations(std::nullopt, scaleOf(state) / 2, std::nullopt);
}

void baseAlone(benchmark::State& state)
{
    Fixture fixture(false);
    fixture.document.setAnnotations({});
    for (auto _ : state) {
        // Keeps the half-scale render out of the measured time.
        state.PauseTiming();
        dropCachedPicture(fixture.document, state);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture.document.renderAnnotations(std::nullopt, scaleOf(state), std::nullopt));
    }
}
BENCHMARK(baseAlone)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

// Same steps as baseAlone but with the marks, so the difference between the two is what the marks
// cost.
void marksCold(benchmark::State& state)
{
    Fixture fixture(true);
    for (auto _ : state) {
        state.PauseTiming();
        dropCachedPicture(fixture.document, state);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture.document.renderAnnotations(std::nullopt, scaleOf(state), std::nullopt));
    }
}
BENCHMARK(marksCold)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

void marksCached(benchmark::State& state)
{
    Fixture fixture(true);
    // Fills the cache before timing starts; the loop then repeats the same scale and never drops
    // it.
    fixture.document.renderAnnotations(std::nullopt, scaleOf(state), std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(fixture.document.renderAnnotations(std::nullopt, scaleOf(state), std::nullopt));
}
BENCHMARK(marksCached)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);

// One pointer event while a rectangle is dragged over the cached picture.
void dragRedraw(benchmark::State& state)
{
    Fixture fixture(true);
    fixture.document.renderAnnotations(std::nullopt, scaleOf(state), std::nullopt);
    Annotation dragged;
    dragged.id = QUuid::createUuid();
    dragged.tool = EditTool::rectangle;
    dragged.ink = Ink{0, 0.5, 1, 1};
    dragged.width = 6;
    double offset = 0;
    for (auto _ : state) {
        // Steps 7 pixels from 0 to 1001, then starts over, so successive redraws never have the
        // rectangle in the same place.
        offset = offset > 1000 ? 0 : offset + 7;
        dragged.start = QPointF(500 + offset, 400);
        dragged.end = QPointF(900 + offset, 700);
        benchmark::DoNotOptimize(fixture.document.renderAnnotations(dragged, scaleOf(state), std::nullopt));
    }
}
BENCHMARK(dragRedraw)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QGuiApplication, which reads the variable when constructed. A platform already
    // set in the environment wins.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The fixtures are built and destroyed in here, while `app` is alive.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
