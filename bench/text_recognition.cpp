// Text recognition of the pictures the recognition tests read (terminals captured from xterm, Tk windows light
// and dark, code, a file tree, tables, columns of prose): for each, the thread's CPU time to read it, best and
// median of the rounds, and how many of its lines were read whole and in order.
//   bench_text_recognition [rounds, default 3] [--text] [picture files...]
// --text prints what was read; picture files are read in place of the tests' pictures (no lines expected). The recogniser works on the calling thread, so its CPU time is the cost itself,
// steadier than wall time on a shared machine.
#include "Measure.h"
#include "platform/recognition/OnDeviceRecognizer.h"
#include "support/TextPictures.h"

#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vesk;

namespace {

QString loose(const QString& line)
{
    return line.toLower().remove(QLatin1Char(' '));
}

// Expected lines found among those read, each after the one before it.
qsizetype inOrder(const QStringList& expected, const QStringList& read)
{
    qsizetype found = 0;
    qsizetype at = 0;
    for (const QString& line : expected) {
        for (qsizetype n = at; n < read.size(); ++n) {
            if (loose(read[n]) == loose(line)) {
                ++found;
                at = n + 1;
                break;
            }
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int rounds = 3;
    bool text = false;
    QList<test::TextPicture> pictures;
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "--text") == 0) {
            text = true;
        } else if (std::isdigit(static_cast<unsigned char>(argv[n][0]))) {
            rounds = std::max(1, std::atoi(argv[n]));
        } else {
            pictures.append({argv[n], QImage(QString::fromLocal8Bit(argv[n])), {}});
            if (pictures.last().image.isNull()) {
                std::fprintf(stderr, "%s is not a picture\n", argv[n]);
                return 1;
            }
        }
    }
    if (pictures.isEmpty()) pictures = test::textPictures();
    OnDeviceRecognizer recognizer;
    std::printf("%-40s %9s %9s %7s\n", "picture", "best ms", "median ms", "lines");
    for (const test::TextPicture& picture : pictures) {
        std::vector<double> times;
        QStringList lines;
        for (int round = 0; round < rounds; ++round) {
            const double start = bench::cpuMs(RUSAGE_THREAD);
            lines = recognizer.recognize(picture.image).lines;
            times.push_back(bench::cpuMs(RUSAGE_THREAD) - start);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-40s %9.1f %9.1f %3lld/%-3lld\n", picture.name, times.front(), times[times.size() / 2],
                    qlonglong(inOrder(picture.lines, lines)), qlonglong(picture.lines.size()));
        if (text) std::printf("%s\n\n", qPrintable(lines.join(QLatin1Char('\n'))));
    }
    return 0;
}
