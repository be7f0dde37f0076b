// Text recognition of the pictures the recognition tests read (terminals captured from xterm, Tk windows light
// and dark, code, a file tree, tables, columns of prose): for each, the thread's CPU time to read it, best and
// median of the rounds, and how many of its lines were read whole and in order.
//   bench_text_recognition [rounds, default 3] [--text] [picture files...]
//   bench_text_recognition --corpus [rounds, default 1; 5 with --times] [--text] [--engine-readings FILE] [--times FILE]
//       [--folder DIR]
// --text prints what was read; picture files are read in place of the tests' pictures (no lines expected). The
// recogniser works on the calling thread, so its CPU time is the cost itself, steadier than wall time on a
// shared machine. --corpus reads the corpus of real screens beside the engine alone (`tesseract --psm 3` and
// `--psm 6` through the same library) and prints, per picture and per family, the lines each holds whole and
// in order, the lines each invents, and the median time. --engine-readings writes the engine's readings in
// the form the corpus test reads them (tests/support/text-corpus/engine-readings.txt). --times holds each
// picture's time against a table of reference times (bench/text-recognition-times.txt) and lists the pictures
// read in more than 1.5 times theirs: a reference is scaled by the engine alone's `--psm 3` time of the same
// picture, then and in this run, so that a slower or busier machine does not move the ratio. A picture the
// table lacks has the engine alone as its reference. --folder reads the pictures of a folder made the same way
// (fresh pictures outside the repository, each with its <picture>.txt) in place of the corpus.
#include "Measure.h"
#include "platform/recognition/EngineAlone.h"
#include "platform/recognition/OnDeviceRecognizer.h"
#include "support/TextCorpus.h"
#include "support/TextPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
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

// The lines of the last round, and the best and median CPU time of all.
struct Timed {
    QStringList lines;
    double best = 0;
    double median = 0;
};

Timed timed(int rounds, const std::function<QStringList()>& read)
{
    std::vector<double> times;
    QStringList lines;
    for (int round = 0; round < rounds; ++round) {
        const double start = bench::cpuMs(RUSAGE_THREAD);
        lines = read();
        times.push_back(bench::cpuMs(RUSAGE_THREAD) - start);
    }
    std::sort(times.begin(), times.end());
    return {lines, times.front(), times[times.size() / 2]};
}

// Lines whole, lines invented and time, summed over pictures.
struct Tally {
    qsizetype shown = 0;
    qsizetype whole = 0;
    qsizetype invented = 0;
    double ms = 0;
    qsizetype pictures = 0;
    qsizetype atLeastEngine = 0; // Vesk only: pictures as good as the better engine reading and inventing nothing
};

// A picture's reference time and the engine alone's (`--psm 3`) time measured beside it, in CPU ms.
struct Reference {
    double ms = 0;
    double engineMs = 0;
};

// "<picture> <reference ms> <--psm 3 ms>" a line, "#" before a remark; empty when the file cannot be read.
std::optional<QHash<QString, Reference>> referenceTimes(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QHash<QString, Reference> references;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).section(QLatin1Char('#'), 0, 0).simplified();
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.isEmpty()) continue;
        bool msRead = false, engineRead = false;
        const Reference reference{fields.value(1).toDouble(&msRead), fields.value(2).toDouble(&engineRead)};
        if (fields.size() != 3 || !msRead || !engineRead || reference.engineMs <= 0) return std::nullopt;
        references.insert(fields[0], reference);
    }
    return references;
}

// Reading time as a share of the reference, scaled by the engine alone's time then and now.
struct Ratio {
    QString picture;
    double ratio = 0;
    double ms = 0;
    double allowedMs = 0; // the reference at this run's speed
    bool engineReference = false;
};

constexpr double mostRatio = 1.5;
constexpr double nearRatio = 1.4;
constexpr int worstShown = 10;

void printRatios(QList<Ratio> ratios)
{
    std::sort(ratios.begin(), ratios.end(), [](const Ratio& a, const Ratio& b) { return a.ratio > b.ratio; });
    std::printf("\nreading time against the reference (worst %d)\n%-34s %8s %10s %6s\n", worstShown, "picture", "ms",
                "reference", "ratio");
    for (const Ratio& ratio : ratios.mid(0, worstShown)) {
        std::printf("%-34s %8.0f %10.0f %6.2f%s\n", qPrintable(ratio.picture), ratio.ms, ratio.allowedMs, ratio.ratio,
                    ratio.engineReference ? "  (engine alone)" : "");
    }
    const auto over = [&](double bound) {
        return std::count_if(ratios.begin(), ratios.end(), [&](const Ratio& ratio) { return ratio.ratio > bound; });
    };
    std::printf("over %.1fx: %lld of %lld; over %.1fx: %lld\n", mostRatio, qlonglong(over(mostRatio)), qlonglong(ratios.size()),
                nearRatio, qlonglong(over(nearRatio)));
    for (const Ratio& ratio : std::as_const(ratios)) {
        if (ratio.ratio > mostRatio) std::printf("OVER %.1fx: %s %.2f\n", mostRatio, qPrintable(ratio.picture), ratio.ratio);
    }
}

void printTally(const char* name, const Tally (&readers)[3])
{
    std::printf("%-34s %5lld", name, qlonglong(readers[0].shown));
    for (const Tally& reader : readers) {
        std::printf(" | %5lld %4lld %8.0f", qlonglong(reader.whole), qlonglong(reader.invented), reader.ms);
    }
    std::printf(" | %lld/%lld\n", qlonglong(readers[0].atLeastEngine), qlonglong(readers[0].pictures));
}

int corpus(int rounds, bool text, const char* engineReadings, const char* timesFile, const QString& folder)
{
    QFile readingsFile(QString::fromLocal8Bit(engineReadings ? engineReadings : ""));
    if (engineReadings && !readingsFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s cannot be written\n", engineReadings);
        return 1;
    }
    const std::optional<QHash<QString, Reference>> references =
        timesFile ? referenceTimes(timesFile) : std::optional<QHash<QString, Reference>>();
    if (timesFile && !references) {
        std::fprintf(stderr, "%s cannot be read as a table of reference times\n", timesFile);
        return 1;
    }
    QList<Ratio> ratios;
    OnDeviceRecognizer recognizer;
    const char* heads[] = {"Vesk", "--psm 3", "--psm 6"};
    std::printf("%-34s %5s | %-19s | %-19s | %-19s | %s\n", "picture", "shown", "Vesk: whole inv. ms", "--psm 3: whole inv. ms",
                "--psm 6: whole inv. ms", "holds");
    QMap<QString, std::array<Tally, 3>> families;
    Tally all[3];
    for (const test::CorpusPicture& picture : test::textCorpus(folder)) {
        const std::function<QStringList()> readers[] = {
            [&] { return recognizer.recognize(picture.image).lines; },
            [&] { return EngineAlone::lines(picture.file, 3); },
            [&] { return EngineAlone::lines(picture.file, 6); },
        };
        Tally row[3];
        test::LineScore scores[3];
        for (int reader = 0; reader < 3; ++reader) {
            const auto [lines, best, ms] = timed(rounds, readers[reader]);
            scores[reader] = test::scoreLines(picture, lines);
            row[reader] = {picture.lines.size(), scores[reader].whole, scores[reader].invented.size(), ms, 1, 0};
            if (reader > 0 && readingsFile.isOpen()) {
                readingsFile.write((test::engineReadingHead(picture.name, reader == 1 ? 3 : 6) + QLatin1Char('\n')).toUtf8());
                for (const QString& line : lines) readingsFile.write((line + QLatin1Char('\n')).toUtf8());
            }
            if (text) std::printf("-- %s, %s:\n%s\n", qPrintable(picture.name), heads[reader], qPrintable(lines.join(QLatin1Char('\n'))));
        }
        // As the corpus test asks: no fewer lines whole, none invented, none dropped that an engine reading holds.
        const bool loses = std::any_of(scores[0].dropped.begin(), scores[0].dropped.end(), [&](const QString& line) {
            return !scores[1].dropped.contains(line) || !scores[2].dropped.contains(line);
        });
        row[0].atLeastEngine = row[0].whole >= std::max(row[1].whole, row[2].whole) && row[0].invented == 0 && !loses ? 1 : 0;
        printTally(qPrintable(picture.name), row);
        if (references) {
            const auto reference = references->constFind(picture.name);
            const bool engineReference = reference == references->cend();
            const double allowed = engineReference ? row[1].ms : reference->ms * row[1].ms / reference->engineMs;
            ratios.append({picture.name, row[0].ms / allowed, row[0].ms, allowed, engineReference});
        }
        std::array<Tally, 3>& family = families[picture.family];
        for (int reader = 0; reader < 3; ++reader) {
            for (Tally* sum : {&family[size_t(reader)], &all[reader]}) {
                sum->shown += row[reader].shown;
                sum->whole += row[reader].whole;
                sum->invented += row[reader].invented;
                sum->ms += row[reader].ms;
                sum->pictures += 1;
                sum->atLeastEngine += row[reader].atLeastEngine;
            }
        }
        std::fflush(stdout);
    }
    std::printf("\nper family\n");
    for (auto family = families.cbegin(); family != families.cend(); ++family) {
        const Tally readers[3] = {family.value()[0], family.value()[1], family.value()[2]};
        printTally(qPrintable(family.key()), readers);
    }
    printTally("all", all);
    if (references) printRatios(ratios);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int rounds = 0;
    bool text = false;
    bool wholeCorpus = false;
    const char* engineReadings = nullptr;
    const char* timesFile = nullptr;
    QString folder = QStringLiteral(":/text-corpus");
    QList<test::TextPicture> pictures;
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "--text") == 0) {
            text = true;
        } else if (std::strcmp(argv[n], "--corpus") == 0) {
            wholeCorpus = true;
        } else if (std::strcmp(argv[n], "--engine-readings") == 0 && n + 1 < argc) {
            engineReadings = argv[++n];
        } else if (std::strcmp(argv[n], "--times") == 0 && n + 1 < argc) {
            timesFile = argv[++n];
        } else if (std::strcmp(argv[n], "--folder") == 0 && n + 1 < argc) {
            folder = QString::fromLocal8Bit(argv[++n]);
            wholeCorpus = true;
            if (!QFileInfo(folder).isDir()) {
                std::fprintf(stderr, "%s is not a folder\n", argv[n]);
                return 1;
            }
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
    // Times held against a bound want a median of several rounds: the first also starts the engines.
    if (wholeCorpus || timesFile) return corpus(rounds > 0 ? rounds : timesFile ? 5 : 1, text, engineReadings, timesFile, folder);
    if (pictures.isEmpty()) pictures = test::textPictures();
    OnDeviceRecognizer recognizer;
    std::printf("%-40s %9s %9s %7s\n", "picture", "best ms", "median ms", "lines");
    for (const test::TextPicture& picture : pictures) {
        const auto [lines, best, median] = timed(rounds > 0 ? rounds : 3, [&] { return recognizer.recognize(picture.image).lines; });
        std::printf("%-40s %9.1f %9.1f %3lld/%-3lld\n", picture.name, best, median, qlonglong(inOrder(picture.lines, lines)),
                    qlonglong(picture.lines.size()));
        if (text) std::printf("%s\n\n", qPrintable(lines.join(QLatin1Char('\n'))));
    }
    return 0;
}
