#include "platform/recognition/OnDeviceRecognizer.h"
#include "support/TextCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

using namespace vesk;

// Every screen of the corpus (terminals, editors, tables, lists beside prose, dialogs, web pages, columns,
// small and large fonts, codes beside text, struck-through lines; light and dark, alone and in a dark frame)
// holds at least as many of its lines whole and in order as the engine's own better reading of it, whole page
// or one block (read beforehand through the same library, see engine-readings.txt), no line that the screen
// does not show, and every line that either engine reading holds, if only misread. The screens that do not
// yet are listed with why in shortfalls.txt: a listed screen that now holds must come off the list, so it
// cannot fall back unseen.
TEST(TextCorpus, EveryScreenReadsAsWellAsTheEngineAloneAndInventsNothing)
{
    const QList<test::CorpusPicture> pictures = test::textCorpus();
    ASSERT_GE(pictures.size(), 60);
    struct Reading {
        test::LineScore vesk;
        qsizetype engine = 0;
        QStringList engineKeeps; // shown lines one of the engine's readings holds, if only misread
        QStringList lost;        // of those, the lines Vesk drops
        std::string error;
    };
    std::vector<Reading> readings(size_t(pictures.size()));
    for (qsizetype n = 0; n < pictures.size(); ++n) {
        const test::CorpusPicture& picture = pictures[n];
        ASSERT_TRUE(picture.engineRead) << picture.name.toStdString() << " has no stored engine readings: run "
                                        << "bench_text_recognition --corpus --engine-readings <corpus>/" << test::engineReadingsFile;
        const test::LineScore wholePage = test::scoreLines(picture, picture.wholePageReading);
        const test::LineScore oneBlock = test::scoreLines(picture, picture.oneBlockReading);
        Reading& reading = readings[size_t(n)];
        reading.engine = std::max(wholePage.whole, oneBlock.whole);
        for (const QString& line : picture.lines) {
            if (!wholePage.dropped.contains(line) || !oneBlock.dropped.contains(line)) reading.engineKeeps.append(line);
        }
    }
    // Two pictures at a time: each recognition runs on one thread.
    std::atomic<qsizetype> next{0};
    const auto readAll = [&] {
        OnDeviceRecognizer recognizer;
        for (qsizetype n = next++; n < pictures.size(); n = next++) {
            const test::CorpusPicture& picture = pictures[n];
            Reading& reading = readings[size_t(n)];
            try {
                reading.vesk = test::scoreLines(picture, recognizer.recognize(picture.image).lines);
                for (const QString& line : reading.vesk.dropped) {
                    if (reading.engineKeeps.contains(line)) reading.lost.append(line);
                }
            } catch (const std::exception& error) {
                reading.error = error.what();
            }
        }
    };
    std::thread second(readAll);
    readAll();
    second.join();

    std::ostringstream table;
    std::ostringstream faults;
    qsizetype regressed = 0, mended = 0, fallingShort = 0;
    table << "picture                              shown  Vesk  engine  invented  lost\n";
    for (qsizetype n = 0; n < pictures.size(); ++n) {
        const test::CorpusPicture& picture = pictures[n];
        const Reading& reading = readings[size_t(n)];
        const bool fails = !reading.error.empty() || reading.vesk.whole < reading.engine || !reading.vesk.invented.isEmpty() ||
                           !reading.lost.isEmpty();
        const bool listed = !picture.shortfall.isEmpty();
        regressed += fails && !listed ? 1 : 0;
        mended += !fails && listed ? 1 : 0;
        fallingShort += fails ? 1 : 0;
        const char* mark = fails ? (listed ? "  <- listed" : "  <- NEW") : (listed ? "  <- holds: take it off the list" : "");
        char row[200];
        std::snprintf(row, sizeof row, "%-36s %5lld %5lld %7lld %9lld %5lld%s\n", qPrintable(picture.name),
                      qlonglong(picture.lines.size()), qlonglong(reading.vesk.whole), qlonglong(reading.engine),
                      qlonglong(reading.vesk.invented.size()), qlonglong(reading.lost.size()), mark);
        table << row;
        if (!fails) continue;
        faults << picture.name.toStdString() << ":" << reading.error << (listed ? " (" + picture.shortfall.toStdString() + ")" : "")
               << "\n";
        for (const QString& line : reading.vesk.missing) faults << "  not whole: " << line.toStdString() << "\n";
        for (const QString& line : reading.vesk.invented) faults << "  invented:  " << line.toStdString() << "\n";
        for (const QString& line : reading.lost) faults << "  lost:      " << line.toStdString() << "\n";
    }
    table << fallingShort << " of " << pictures.size() << " pictures fall short\n";
    EXPECT_EQ(regressed, 0) << "pictures not in " << test::shortfallsFile << " fall short\n" << table.str() << faults.str();
    EXPECT_EQ(mended, 0) << "pictures in " << test::shortfallsFile << " now hold: take them off the list\n" << table.str();
    if (regressed == 0 && mended == 0) std::cout << table.str();
}
