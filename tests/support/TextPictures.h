#pragma once

#include <QImage>
#include <QStringList>

namespace vesk::test {

// A picture of text as users capture it, with the lines it shows in reading order.
struct TextPicture {
    const char* name;
    QImage image;
    QStringList lines;
    // Lines shown that the engine need not read (a struck-through line): where read, read as they stand.
    QStringList mayRead = {};
};

// "Line 1 text", "Line 2 text"...: the words line up into columns from row to row.
QStringList numberedLines(int count);

// Terminals captured from a real xterm (plain, a band in reverse video, xterm's own selection, `ls -l`, a dark
// one with a light band, a manual page with underlined words, `ls -l` in colour), Tk windows in a light and a
// dark theme (underlined links and a struck-through line, tables ruled and not, `tree` beside code, a side panel
// beside prose), and layouts drawn with Qt and the Debian fonts: code beside its line numbers, a file tree
// beside code, a table of three columns, two columns of prose, three narrow news columns, underlined links.
QList<TextPicture> textPictures();

} // namespace vesk::test
