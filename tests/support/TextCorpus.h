#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringList>

namespace vesk::test {

// A real screen of the text recognition corpus (scripts/make-text-corpus.sh): xterms, Tk and Qt windows, light and
// dark, alone and inside a dark desktop frame.
struct CorpusPicture {
    QString name;   // "terminal-man-dark-framed"
    QString family; // "terminal", "table"...: the name's first word
    QByteArray file; // the PNG as captured, for the engine's own reading
    QImage image;
    QStringList lines;   // shown, in reading order
    QStringList mayRead; // shown struck through: read as they stand or left out
    // The engine's own readings of the file, whole page (`--psm 3`) and one block (`--psm 6`), as stored in
    // engine-readings.txt beside the pictures: reading them in the test would triple its time.
    QStringList wholePageReading;
    QStringList oneBlockReading;
    bool engineRead = false;
    // Why the picture does not yet read as well as the engine alone, as listed in shortfalls.txt; empty
    // where it is expected to.
    QString shortfall;
};

// How many of a picture's lines a reading holds whole and in order (the longest run of shown lines found,
// each exactly as a line read, after the one before it; spaces and the forms of quotes and dashes aside),
// and the lines read that are on no line of the picture: neither one of its lines nor a piece of one with a
// letter in four misread. A line joined from two, or one invented from a picture, is such a line.
struct LineScore {
    qsizetype whole = 0;
    QStringList invented;
    QStringList missing; // shown lines not among those whole, for the failure's report
    // Shown lines found in no line read, not even misread by a letter in four or inside a longer line.
    QStringList dropped;
};

// The engine readings' file: "== <picture> --psm <mode>" before the lines of each reading.
constexpr const char* engineReadingsFile = "engine-readings.txt";
// The pictures known to fall short: "<picture> <why>" a line, "#" before a remark.
constexpr const char* shortfallsFile = "shortfalls.txt";
QString engineReadingHead(const QString& picture, int mode);

// The corpus the tests read, or a folder of pictures made the same way: each picture's lines in <picture>.txt
// or its layout's, engine readings and shortfalls where the folder has their files.
QList<CorpusPicture> textCorpus(const QString& folder = QStringLiteral(":/text-corpus"));
LineScore scoreLines(const CorpusPicture& picture, const QStringList& read);

} // namespace vesk::test
