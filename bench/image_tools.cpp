// Costs of the image tools on screen-sized pictures:
//   render: a 3840 × 2160 capture framed with padding 64, radius 18 and shadow on, against a plain
//           drawImage of the same picture onto a canvas of the same size (the floor);
//   png:    a 3840 × 2160 screenshot (UI text) and a photo-like one through ImageTools::png, against
//           QImageWriter's defaults and other zlib levels;
//   recognize: a 1920 × 1080 screenshot of UI text and one of a maximised terminal (monospace lines whose
//           words line up from row to row): wall time per megapixel, words and lines read back, and how late
//           a 5 ms main-thread timer fires meanwhile.
//   bench_image_tools [rounds]
// Figures: best-of-rounds CPU time of the calling thread for render and png (the machine is shared, and
// the least disturbed round shows the cost itself); wall time for recognize.
#include "library/CapturePresentation.h"
#include "library/ImageTools.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vesk;

namespace {

// CPU time of the calling thread: steadier than wall time on a shared machine, and all this work runs on it.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double bestMs(int rounds, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = threadMs();
        work();
        times.push_back(threadMs() - start);
    }
    return *std::min_element(times.begin(), times.end());
}

const char* const vocabulary[] = {"Settings", "General", "Appearance", "Downloads", "Invoice", "Total", "Meeting",
                                  "Search", "Profile", "Window", "Capture", "Monday", "Report", "Status", "Cancel",
                                  "Update", "Library", "Favourites", "Recent", "Documents", "Project", "Budget",
                                  "Review", "Account", "Notifications", "Privacy", "Network", "Display", "Sound"};

// A desktop-like screenshot: title bar, sidebar, rows of interface text, buttons, one photo-like panel.
// `words` receives every word drawn.
QImage screenshot(QSize size, qreal textScale, QStringList* words = nullptr, bool photo = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 246, 248));
    QPainter painter(&image);
    QRandomGenerator random(7);
    const int unit = int(20 * textScale);
    painter.fillRect(0, 0, size.width(), 2 * unit, QColor(228, 228, 232));
    painter.fillRect(0, 2 * unit, 12 * unit, size.height(), QColor(236, 236, 240));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(13 * textScale));
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 34));
    const auto line = [&](int x, int y, int count) {
        QStringList drawn;
        for (int i = 0; i < count; ++i) drawn << QString::fromLatin1(vocabulary[random.bounded(int(std::size(vocabulary)))]);
        painter.drawText(x, y, drawn.join(QLatin1Char(' ')));
        if (words) *words += drawn;
    };
    for (int y = 4 * unit; y < size.height() - unit; y += int(1.6 * unit)) line(unit, y, 2);
    const int panelRight = photo ? size.width() / 2 : size.width();
    for (int y = 4 * unit; y < size.height() - 3 * unit; y += int(1.4 * unit)) {
        line(14 * unit, y, 3 + random.bounded(5));
        if (random.bounded(6) == 0) {
            painter.fillRect(panelRight - 8 * unit, y - unit, 6 * unit, int(1.2 * unit), QColor(40, 110, 230));
        }
    }
    painter.end();
    if (photo) {
        // Smooth colour with sensor-like noise: what PNG compresses worst.
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = size.width() / 2; x < size.width(); ++x) {
                const int n = random.bounded(24);
                row[x] = qRgb((x / 8 + n) & 0xff, (y / 6 + n) & 0xff, ((x + y) / 12 + n) & 0xff);
            }
        }
    }
    return image;
}

void renderFigures(int rounds)
{
    const QImage capture = screenshot({3840, 2160}, 2);
    const CapturePresentation framed{QStringLiteral("Mint"), 64, 18, true, std::nullopt};
    const CapturePresentation flat{QStringLiteral("Mint"), 64, 18, false, std::nullopt};
    const double floor = bestMs(rounds, [&] {
        QImage canvas(capture.width() + 128, capture.height() + 128, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter(&canvas).drawImage(64, 64, capture);
    });
    const double noShadow = bestMs(rounds, [&] { flat.render(capture, 1); });
    const double withShadow = bestMs(rounds, [&] { framed.render(capture, 1); });
    const QImage result = *framed.render(capture, 1);
    const double encode = bestMs(std::max(1, rounds / 2), [&] { ImageTools::png(result); });
    std::printf("render 3840x2160, padding 64, radius 18: drawImage floor %.1f ms, no shadow %.1f ms, shadow on "
                "%.1f ms (shadow %.1f ms), PNG of the result %.1f ms\n",
                floor, noShadow, withShadow, withShadow - noShadow, encode);
}

void pngFigures(int rounds)
{
    for (const bool photo : {false, true}) {
        const QImage image = screenshot({3840, 2160}, 2, nullptr, photo);
        const char* kind = photo ? "half photo-like" : "UI text";
        QByteArray bytes;
        const double ours = bestMs(rounds, [&] { bytes = ImageTools::png(image); });
        std::printf("png 3840x2160 %s: ImageTools::png %.0f ms, %.2f MB\n", kind, ours, bytes.size() / 1e6);
        for (const int quality : {-1, 90, 80, 50}) {
            const double ms = bestMs(rounds, [&] {
                bytes.clear();
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter writer(&buffer, "png");
                writer.setQuality(quality);
                writer.write(image);
            });
            std::printf("  QImageWriter quality %s: %.0f ms, %.2f MB\n",
                        quality < 0 ? "default" : QByteArray::number(quality).constData(), ms, bytes.size() / 1e6);
        }
    }
}

// A maximised terminal of numbered log lines, black on white. `lines` receives every line drawn.
QImage terminalScreenshot(QSize size, QStringList* lines)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    QRandomGenerator random(7);
    const int height = QFontMetrics(font).height();
    for (int y = height; y < size.height() - 4; y += height) {
        QStringList words{QStringLiteral("Line"), QString::number(lines->size() + 1), QStringLiteral("text")};
        for (int count = random.bounded(12); count > 0; --count) {
            words << QString::fromLatin1(vocabulary[random.bounded(int(std::size(vocabulary)))]);
        }
        const QString line = words.join(QLatin1Char(' '));
        painter.drawText(4, y - 4, line);
        *lines << line;
    }
    return image;
}

void recognizeFigures(const char* name, const QImage& image, const QStringList& words, const QStringList& lines)
{
    QEventLoop loop;
    QElapsedTimer clock;
    std::vector<double> lateness;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    qint64 previous = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lateness.push_back((now - previous) / 1e6 - 5);
        previous = now;
    });
    QString text;
    auto drive = [&]() -> QCoro::Task<> {
        text = co_await ImageTools::recognize(image);
        loop.quit();
    };
    timespec cpuStart{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    clock.start();
    probe.start(5);
    QCoro::Task<> driver = drive();
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    probe.stop();
    timespec cpuEnd{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
    const double cpuSeconds = double(cpuEnd.tv_sec - cpuStart.tv_sec) + (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;

    const QStringList tokens = text.split(QRegularExpression(QStringLiteral("\\s+")));
    const QSet<QString> readWords(tokens.begin(), tokens.end());
    const auto found = std::count_if(words.begin(), words.end(), [&](const QString& word) { return readWords.contains(word); });
    const QStringList read = text.split(QLatin1Char('\n'));
    const auto whole = std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return read.contains(line); });
    const QByteArray wholeLines = lines.isEmpty() ? QByteArray() : QStringLiteral(", %1 of %2 lines whole").arg(whole).arg(lines.size()).toUtf8();
    std::sort(lateness.begin(), lateness.end());
    std::printf("recognize %dx%d %s: %.2f s wall, %.2f s CPU (%.2f s per megapixel), %lld of %lld words read%s; "
                "main-thread 5 ms timer late by median %.2f ms, worst %.2f ms over %zu ticks\n",
                image.width(), image.height(), name, seconds, cpuSeconds, seconds / (image.width() * image.height() / 1e6),
                qlonglong(found), qlonglong(words.size()), wholeLines.constData(),
                lateness.empty() ? 0.0 : lateness[lateness.size() / 2], lateness.empty() ? 0.0 : lateness.back(),
                lateness.size());
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    renderFigures(rounds);
    pngFigures(std::max(1, rounds / 2));
    QStringList words;
    const QImage interface = screenshot({1920, 1080}, 1, &words);
    recognizeFigures("UI text", interface, words, {});
    QStringList lines;
    const QImage terminal = terminalScreenshot({1920, 1080}, &lines);
    words.clear();
    for (const QString& line : lines) words += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    recognizeFigures("terminal", terminal, words, lines);
    return 0;
}
