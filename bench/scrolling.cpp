// Costs of joining a scrolling capture, single thread:
//   matcher: ScrollMatcher::displacement on a pair of frames scrolled by 137 pixels, of one generated page or
//            of log lines that differ only in their numbers (the budget is the 180 ms between frames; the
//            goal is under 10 ms for 1920 × 1080);
//   append:  ScrollAccumulator::append of a frame that reveals a 137-pixel strip, awaited as the frame loop
//            does: matching and the strip copy on the accumulator's worker, wall time;
//   strip:   ScrollAccumulator::copiedPiece of one 1920 × 137 strip.
#include "capture/scrolling/ScrollAccumulator.h"
#include "capture/scrolling/ScrollMatcher.h"
#include "support/ScrollingDocument.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <vector>

using namespace vesk;

namespace {

constexpr int shift = 137;

QImage view(const QImage& page, QSize viewport, ScrollAxis axis, int offset)
{
    return page.copy(QRect(axis == ScrollAxis::vertical ? QPoint(0, offset) : QPoint(offset, 0), viewport));
}

// Log lines as a terminal shows them, wider and longer than the view.
QImage logLines(QSize size, ScrollAxis axis)
{
    QStringList lines;
    for (int n = 1; n <= 200; ++n) {
        lines.append(QStringLiteral("2026-12-15 10:%1:%2 INFO request %3 handled in 5 ms")
                         .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(n % 60, 2, 10, QLatin1Char('0'))
                         .arg(n));
    }
    const QImage page = vesk::test::textLines(std::max(size.width(), size.height()), lines);
    return (axis == ScrollAxis::vertical ? page : vesk::test::transposed(page)).copy(QRect(QPoint(0, 0), size));
}

void matcher(benchmark::State& state)
{
    const QSize viewport(int(state.range(0)), int(state.range(1)));
    const ScrollAxis axis = state.range(2) ? ScrollAxis::horizontal : ScrollAxis::vertical;
    const QImage page = state.range(3) ? logLines(viewport + QSize(shift, shift), axis)
                                       : vesk::test::scrollingDocument(viewport + QSize(shift, shift), 51);
    const QImage previous = view(page, viewport, axis, 0);
    const QImage next = view(page, viewport, axis, shift);
    for (auto _ : state) {
        const std::optional<int> moved = ScrollMatcher::displacement(previous, next, axis);
        if (moved != shift) state.SkipWithError("wrong displacement");
        benchmark::DoNotOptimize(moved);
    }
}
BENCHMARK(matcher)
    ->ArgNames({"width", "height", "horizontal", "log"})
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 1, 1})
    ->Args({3840, 2160, 0, 0})
    ->Unit(benchmark::kMillisecond);

ScrollAccumulator::Update awaited(QCoro::Task<ScrollAccumulator::Update> task)
{
    QEventLoop loop;
    ScrollAccumulator::Update update = ScrollAccumulator::Update::limit();
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        update = co_await task;
        done = true;
        loop.quit();
    };
    QCoro::Task<> driver = drive();
    if (!done) loop.exec(); // a job that had already finished resumes without suspending
    return update;
}

void append(benchmark::State& state)
{
    const QSize viewport(1920, 1080);
    const QImage page = vesk::test::scrollingDocument({1920, 3000}, 52);
    std::vector<QImage> frames;
    for (int offset = 0; offset + viewport.height() <= page.height(); offset += shift)
        frames.push_back(view(page, viewport, ScrollAxis::vertical, offset));

    std::unique_ptr<ScrollAccumulator> accumulator;
    std::size_t next = frames.size();
    for (auto _ : state) {
        if (next == frames.size()) {
            state.PauseTiming();
            accumulator = std::make_unique<ScrollAccumulator>(ScrollAxis::vertical);
            awaited(accumulator->append(frames[0]));
            next = 1;
            state.ResumeTiming();
        }
        const ScrollAccumulator::Update update = awaited(accumulator->append(frames[next++]));
        if (update.kind != ScrollAccumulator::Update::Kind::appended) state.SkipWithError("strip not appended");
    }
}
BENCHMARK(append)->Unit(benchmark::kMillisecond)->UseRealTime();

void strip(benchmark::State& state)
{
    const QImage frame = vesk::test::scrollingDocument({1920, 1080}, 53);
    for (auto _ : state) {
        std::optional<QImage> piece = ScrollAccumulator::copiedPiece(frame, QRect(0, 1080 - shift, 1920, shift));
        benchmark::DoNotOptimize(piece);
    }
}
BENCHMARK(strip)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
