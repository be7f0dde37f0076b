#pragma once

#include <QImage>
#include <QStringList>

namespace vesk::test {

// A picture of text as users capture it, with the lines it shows in reading order.
struct TextPicture {
    const char* name;
    QImage image;
    QStringList lines;
};

// "Line 1 text", "Line 2 text"...: the words line up into columns from row to row.
QStringList numberedLines(int count);

// Terminals captured from a real xterm (plain, a band in reverse video, xterm's own selection, `ls -l`), and
// layouts drawn with the Debian fonts: code beside its line numbers, a file tree beside code, a table of three
// columns, two columns of prose, three narrow news columns.
QList<TextPicture> textPictures();

} // namespace vesk::test
