/*
 * Makes a list of named pictures, each with the lines of text it shows in reading order. Some are
 * painted here with QPainter and take their expected lines from the strings they draw, so the two
 * cannot drift apart; the rest are captures from the resources, paired with lists that must be
 * kept equal to what the capture shows. Tables are expected row by row, while side panels and
 * prose columns are expected one column after another. Painting text needs a running
 * QGuiApplication, so the pictures are built when asked for and only the strings are set up at
 * namespace scope.
 */
#include "support/TextPictures.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <tuple>

namespace vesk::test {

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int n = 1; n <= count; ++n) lines.append(QStringLiteral("Line %1 text").arg(n));
    return lines;
}

namespace {

// A capture of a real xterm or Tk window (see scripts/make-text-pictures.sh).
QImage captured(const char* name)
{
    // A name that is not in the resources gives a null image, which the assertion below catches
    // where assertions are compiled in.
    QImage image(QStringLiteral(":/text-pictures/%1.png").arg(QLatin1String(name)));
    Q_ASSERT(!image.isNull());
    return image;
}

// The size is set in pixels, not points, so the text does not grow with the screen's resolution.
// The fixed row steps, column positions and image sizes of the painted pictures rely on that.
QFont font(const char* family, int pixels)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    return font;
}

// Each text drawn at its left edge, one row every `step` pixels from the first row's baseline.
void drawColumn(QPainter& painter, int left, int baseline, int step, const QStringList& texts)
{
    // drawText with a point takes y as the baseline, not the top of the letters, so the first
    // baseline must leave room for a row's height above it. A baseline of 25 and a step of 20 put
    // the third row at 65.
    for (qsizetype row = 0; row < texts.size(); ++row) painter.drawText(left, baseline + step * int(row), texts[row]);
}

// A picture of `ground` with a panel of `shade` along its left edge, as an editor's gutter or a side panel.
QImage withLeftPanel(int width, int height, QColor ground, int panelWidth, QColor shade)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    // The unnamed painter ends with this statement. That matters because callers open a painter of
    // their own on the image, and a QImage takes only one at a time.
    QPainter(&image).fillRect(0, 0, panelWidth, height, shade);
    return image;
}

// Drawn in two pictures with its indentation as it stands. Both trim the leading spaces from the
// lines they expect, so the indentation is seen in the picture but is no part of the text to be
// read.
const QStringList code{
    QStringLiteral("#include \"parser.h\""),
    QStringLiteral("#include <cstdio>"),
    QStringLiteral("int main(int argc, char** argv)"),
    QStringLiteral("{"),
    QStringLiteral("    Parser parser(argv[1]);"),
    QStringLiteral("    if (!parser.open()) {"),
    QStringLiteral("        return 1;"),
    QStringLiteral("    }"),
    QStringLiteral("    for (const Token& token : parser)"),
    QStringLiteral("        std::puts(token.text());"),
    QStringLiteral("    return 0;"),
    QStringLiteral("} // main"),
};

// An editor's code with its line numbers in a grey gutter.
TextPicture codeWithLineNumbers()
{
    // The height follows from the code: twelve rows of 20 pixels starting at 10 end at 250, which
    // leaves a margin of 20 below. Further lines of code need a taller image here and in the file
    // tree's picture.
    QImage image = withLeftPanel(520, 270, QColor(250, 250, 250), 46, QColor(238, 238, 238));
    QPainter painter(&image);
    painter.setFont(font("DejaVu Sans Mono", 14));
    QStringList lines;
    for (qsizetype n = 0; n < code.size(); ++n) {
        const QString number = QString::number(n + 1);
        painter.setPen(QColor(110, 110, 110));
        // The box ends at x = 38, inside the gutter of 46 pixels, and the numbers are aligned to
        // its right edge. So 9 and 10 end at the same place, as they do in an editor, and the code
        // always starts at 60.
        painter.drawText(QRect(0, 10 + 20 * int(n), 38, 20), Qt::AlignRight | Qt::AlignVCenter, number);
        painter.setPen(QColor(30, 30, 30));
        painter.drawText(60, 25 + 20 * int(n), code[n]);
        // Number and code are expected as one line, although they differ in colour and ground: the
        // seventh row reads "7 return 1;".
        lines.append(number + QLatin1Char(' ') + code[n].trimmed());
    }
    return {"code with line numbers", image, lines};
}

// A code editor's file tree in a side panel, the code beside it.
TextPicture fileTreeBesideCode()
{
    const QStringList tree{QStringLiteral("src"),       QStringLiteral("parser.cpp"), QStringLiteral("parser.h"),
                           QStringLiteral("main.cpp"),  QStringLiteral("tests"),      QStringLiteral("parser_test.cpp"),
                           QStringLiteral("README.md"), QStringLiteral("CMakeLists.txt")};
    QImage image = withLeftPanel(620, 270, Qt::white, 132, QColor(243, 243, 243));
    QPainter painter(&image);
    painter.setPen(QColor(40, 40, 40));
    painter.setFont(font("DejaVu Sans", 13));
    // Tree and code share the baselines 25, 45, 65 and so on, so a tree entry stands level with a
    // line of code. A reading that goes straight across would join "src" to the first include.
    drawColumn(painter, 14, 25, 20, tree);
    painter.setFont(font("DejaVu Sans Mono", 14));
    drawColumn(painter, 150, 25, 20, code);
    // The whole tree comes before the code, although their rows are level. The tree has eight
    // entries and the code twelve lines, so twenty lines are expected.
    QStringList lines = tree;
    for (const QString& line : code) lines.append(line.trimmed());
    return {"file tree beside code", image, lines};
}

// A table of three columns far apart, as a spreadsheet or a web page lays out a short list; each column a list
// of its cells from the heading down.
TextPicture table(const char* name, const QList<QStringList>& columns)
{
    QImage image(540, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(20, 20, 20));
    painter.setFont(font("DejaVu Sans", 14));
    // One left edge for each column, so `columns` may hold three at most. The first column sets
    // the number of rows read below, so the others need at least as many cells. Seven rows at a
    // step of 24 from 30 end at 174, inside the height of 200.
    const int lefts[] = {20, 190, 365};
    for (qsizetype column = 0; column < columns.size(); ++column) drawColumn(painter, lefts[column], 30, 24, columns[column]);
    QStringList lines;
    // Turns the columns into the rows a reader should give, with one space for each wide gap. The
    // second row of the plain table becomes "Apples 12 3.20".
    for (qsizetype row = 0; row < columns[0].size(); ++row) {
        QStringList cells;
        for (const QStringList& column : columns) cells.append(column[row]);
        lines.append(cells.join(QLatin1Char(' ')));
    }
    return {name, image, lines};
}

// The middle column of both painted tables, heading first. Its seven cells must stay in step with
// the items and prices on either side, as a row is put together by index.
const QStringList quantities{QStringLiteral("Qty"), QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("30"),
                             QStringLiteral("150"), QStringLiteral("4"),  QStringLiteral("2")};

// Cells of a single word leave wide empty bands between the columns. The expected lines still run
// across them, which is the opposite of the side panels and prose columns, where such a gap parts
// one text from another.
TextPicture threeColumnTable()
{
    return table("three-column table",
                 {{QStringLiteral("Item"), QStringLiteral("Apples"), QStringLiteral("Bread"), QStringLiteral("Eggs"),
                   QStringLiteral("Flour"), QStringLiteral("Honey"), QStringLiteral("Butter")},
                  quantities,
                  {QStringLiteral("Price"), QStringLiteral("3.20"), QStringLiteral("2.50"), QStringLiteral("4.10"),
                   QStringLiteral("1.80"), QStringLiteral("6.75"), QStringLiteral("2.95")}});
}

// The same with cells of two or three words at both sides of the column of numbers.
TextPicture tableOfDescriptions()
{
    // Longer cells make the outer columns look more like blocks of prose, yet the rows are still
    // to be read across, as in "Green apples 12 3.20 each".
    return table("three-column table of descriptions",
                 {{QStringLiteral("Item"), QStringLiteral("Green apples"), QStringLiteral("Brown bread"),
                   QStringLiteral("Free range eggs"), QStringLiteral("Rye flour"), QStringLiteral("Wild honey"),
                   QStringLiteral("Salted butter")},
                  quantities,
                  {QStringLiteral("Unit price"), QStringLiteral("3.20 each"), QStringLiteral("2.50 each"),
                   QStringLiteral("4.10 a box"), QStringLiteral("1.80 a bag"), QStringLiteral("6.75 a tin"),
                   QStringLiteral("2.95 each")}});
}

// A mail program's folders in a side panel, each on a row of the list of mails beside it.
TextPicture foldersBesideMails()
{
    const QStringList folders{QStringLiteral("Inbox"), QStringLiteral("Starred"), QStringLiteral("Sent"),
                              QStringLiteral("Drafts"), QStringLiteral("Spam"), QStringLiteral("Trash"), QStringLiteral("Archive")};
    const QStringList mails{QStringLiteral("Meeting moved to Thursday"), QStringLiteral("The quarterly report is ready for review"),
                            QStringLiteral("Lunch on Friday?"), QStringLiteral("Your order has shipped"),
                            QStringLiteral("Invoice 4471 is attached"), QStringLiteral("Photos from the trip"),
                            QStringLiteral("Reminder: dentist at 3 pm")};
    QImage image = withLeftPanel(600, 240, Qt::white, 170, QColor(245, 245, 245));
    QPainter painter(&image);
    painter.setPen(QColor(30, 30, 30));
    painter.setFont(font("DejaVu Sans", 13));
    // Both columns start at 31 with a step of 30, so each of the seven folders is level with a
    // mail. Only the panel's shade and the gap show that "Inbox" does not belong to "Meeting moved
    // to Thursday".
    drawColumn(painter, 20, 31, 30, folders);
    drawColumn(painter, 200, 31, 30, mails);
    // The folders are expected down to "Archive" before the first mail, unlike a table with the
    // same level rows.
    return {"folders beside a list of mails", image, folders + mails};
}

// Columns of prose side by side, each read to its end before the next.
TextPicture proseColumns(const char* name, const QList<QStringList>& columns, const char* family, int pixels, int width, int step)
{
    // The longest column sets the height, so columns may differ in length.
    qsizetype rows = 0;
    for (const QStringList& column : columns) rows = std::max(rows, column.size());
    // Two columns of eight rows with a width of 610 and a step of 30 make an image of 1240 by 280.
    QImage image(int(columns.size()) * width + 20, int(rows) * step + 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(font(family, pixels));
    QStringList lines;
    for (qsizetype n = 0; n < columns.size(); ++n) {
        // The first baseline lies one font size below a margin of 20, so 19 pixel text starts at
        // 39. Columns begin at 24, 24 + width and so on. Nothing wraps or clips the text at a
        // column's edge, so each line must be short enough for `width` or it runs into its
        // neighbour.
        drawColumn(painter, 24 + int(n) * width, 20 + pixels, step, columns[n]);
        lines += columns[n];
    }
    return {name, image, lines};
}

// Sentences run on from line to line within a column, so a reading that goes across the page
// breaks them. The lines are broken by hand and expected exactly so, the whole left column first.
TextPicture twoColumnsOfProse()
{
    return proseColumns(
        "two columns of prose",
        {{QStringLiteral("Vesk keeps every capture in one library on"), QStringLiteral("this computer. Screenshots, recordings and"),
          QStringLiteral("scrolling captures are stored side by side,"), QStringLiteral("each with a title, the time it was taken and"),
          QStringLiteral("the text that was recognised in it, so that a"), QStringLiteral("search finds a picture by the words it shows."),
          QStringLiteral("Nothing leaves the machine unless you share"), QStringLiteral("it yourself.")},
         {QStringLiteral("The editor opens a capture for markup. You"), QStringLiteral("can draw arrows, shapes and text, blur what"),
          QStringLiteral("should stay private, crop the picture and"), QStringLiteral("add a background. Every change can be undone"),
          QStringLiteral("and the original stays in the library until"), QStringLiteral("you save over it. Exports write a copy in"),
          QStringLiteral("the format and size that you choose for"), QStringLiteral("each of them.")}},
        "DejaVu Serif", 19, 610, 30);
}

// Three columns of six short lines, 190 pixels apart, in an image of 590 by 172. With so few words
// to a line, the rows look much like those of a table, but each column is to be read to its end.
TextPicture narrowNewsColumns()
{
    return proseColumns(
        "narrow news columns",
        {{QStringLiteral("The council met on"), QStringLiteral("Tuesday to discuss"), QStringLiteral("the new bridge over"),
          QStringLiteral("the river, which has"), QStringLiteral("been closed since the"), QStringLiteral("spring floods.")},
         {QStringLiteral("Local schools will"), QStringLiteral("open a week later"), QStringLiteral("this autumn while"),
          QStringLiteral("builders finish the"), QStringLiteral("repairs to their"), QStringLiteral("heating systems.")},
         {QStringLiteral("Tickets for the"), QStringLiteral("summer festival go"), QStringLiteral("on sale on Friday"),
          QStringLiteral("morning at the town"), QStringLiteral("hall and online, from"), QStringLiteral("nine o'clock.")}},
        "DejaVu Serif", 15, 190, 22);
}

// Links underlined by Qt, the underline touching the descenders and slashes, and a line struck through, in a
// light or a dark theme.
TextPicture underlinedLinks(const char* name, QColor ground, QColor text, QColor link)
{
    QImage image(640, 130, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    // The three fonts are copies that differ only in their underline or strike-out, so family and
    // size stay the same along a line.
    QFont plain = font("DejaVu Sans", 14);
    QFont underlined = plain;
    underlined.setUnderline(true);
    QFont struck = plain;
    struck.setStrikeOut(true);
    // Each line as runs of text in their own font and colour.
    const QList<QList<std::tuple<QString, QFont, QColor>>> rows{
        {{QStringLiteral("Packages are listed on "), plain, text},
         {QStringLiteral("https://example.org/packages/stable"), underlined, link},
         {QStringLiteral(" every night."), plain, text}},
        {{QStringLiteral("Report problems at "), plain, text},
         {QStringLiteral("https://bugs.example.com/new/report"), underlined, link},
         {QStringLiteral(" as soon as you can."), plain, text}},
        {{QStringLiteral("The old mirror at ftp.example.net is closed."), struck, text}},
        {{QStringLiteral("See "), plain, text},
         {QStringLiteral("https://docs.example.org/typing/guide"), underlined, link},
         {QStringLiteral(" for typing."), plain, text}},
    };
    QStringList lines;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // x is where the next run starts. The spaces around a link belong to the plain runs beside
        // it, so the underline covers the link alone while the expected line keeps its gaps.
        int x = 14;
        QString line;
        for (const auto& [words, runFont, colour] : rows[row]) {
            painter.setFont(runFont);
            painter.setPen(colour);
            painter.drawText(x, 28 + 28 * int(row), words);
            // Measured with the font the run was drawn in, so the next run begins where this one
            // ends.
            x += QFontMetrics(runFont).horizontalAdvance(words);
            line += words;
        }
        lines.append(line);
    }
    // Index 2 is the struck-through row in `rows`, and has to follow it if rows are added or
    // moved. Taking it out leaves three ordinary lines and hands the fourth over on its own.
    const QString struckLine = lines.takeAt(2);
    return {name, image, lines, {struckLine}};
}

// A manual page in an xterm, its links and terms underlined.
const QStringList manualPage{
    QStringLiteral("NAME"),
    QStringLiteral("packages - where to find them"),
    QStringLiteral("DESCRIPTION"),
    QStringLiteral("Packages are listed on https://example.org/packages/stable every night."),
    QStringLiteral("Report problems at https://bugs.example.com/new/report as soon as you can."),
    QStringLiteral("The copying policy and the grouping of pages apply."),
    QStringLiteral("Use --list to print them and --quiet to keep still."),
    QStringLiteral("SEE ALSO"),
    QStringLiteral("pkg-list(1), pkg-mirror(5)"),
};

// Links underlined by Tk and a line struck through.
const QStringList tkLinks{
    QStringLiteral("Packages are listed on https://example.org/packages/stable every night."),
    QStringLiteral("Report problems at https://bugs.example.com/new/report as soon as you can."),
    QStringLiteral("The copying policy and the grouping of pages apply."),
    QStringLiteral("Questions go to the mailing list at lists.example.org."),
    QStringLiteral("See https://docs.example.org/typing/guide for typing."),
};

// The table's rows as read across, heading first, with one space between cells however far apart
// the columns stand. The light and the dark capture share the list.
const QStringList tkTable{
    QStringLiteral("Item Qty Price"),   QStringLiteral("Apples 12 1.25"), QStringLiteral("Bananas 7 0.40"),
    QStringLiteral("Cherries 30 3.10"), QStringLiteral("Dates 150 0.12"), QStringLiteral("Figs 4 1.75"),
    QStringLiteral("Grapes 2 2.60"),
};

// A heading and twelve rows. The cells alone are expected: no line or sign stands for any ruling
// between them.
const QStringList tkRuledTable{
    QStringLiteral("Item Qty Price"),    QStringLiteral("Notebook 12 2.40"), QStringLiteral("Pencil 150 0.12"),
    QStringLiteral("Eraser 30 0.35"),    QStringLiteral("Ruler 7 1.75"),     QStringLiteral("Stapler 2 8.90"),
    QStringLiteral("Scissors 4 3.20"),   QStringLiteral("Glue 18 1.10"),     QStringLiteral("Marker 25 0.95"),
    QStringLiteral("Folder 40 0.60"),    QStringLiteral("Tape 9 1.45"),      QStringLiteral("Compass 3 4.50"),
    QStringLiteral("Sharpener 11 0.80"),
};

// `tree` in a panel beside code, both on the window's ground: the tree, then the code.
const QStringList tkTree{
    QStringLiteral("CMakeLists.txt"),
    QStringLiteral("README.md"),
    QStringLiteral("src"),
    QStringLiteral("main.cpp"),
    QStringLiteral("parser.cpp"),
    QStringLiteral("parser.h"),
    QStringLiteral("tests"),
    QStringLiteral("parser_test.cpp"),
    QStringLiteral("3 directories, 6 files"),
    QStringLiteral("#include \"parser.h\""),
    QStringLiteral("#include <cstdio>"),
    QStringLiteral("int main(int argc, char** argv)"),
    QStringLiteral("{"),
    QStringLiteral("Parser parser(argv[1]);"),
    QStringLiteral("if (!parser.open()) {"),
    QStringLiteral("return 1;"),
    QStringLiteral("}"),
    QStringLiteral("return 0;"),
    QStringLiteral("}"),
};

// A help window's contents in a panel beside its text, both on the window's ground.
const QStringList tkPanel{
    QStringLiteral("Contents"),
    QStringLiteral("Introduction"),
    QStringLiteral("Library"),
    QStringLiteral("Editor"),
    QStringLiteral("Recordings"),
    QStringLiteral("Sharing"),
    QStringLiteral("Shortcuts"),
    QStringLiteral("Vesk keeps every capture in one library on"),
    QStringLiteral("this computer. Screenshots, recordings and"),
    QStringLiteral("scrolling captures are stored side by side,"),
    QStringLiteral("each with a title and the time it was taken,"),
    QStringLiteral("so that a search finds a picture by the"),
    QStringLiteral("words it shows. Nothing leaves the machine"),
    QStringLiteral("unless you share it yourself."),
};

} // namespace

// Loads and paints every picture anew on each call, so a caller that needs the list more than once
// does better to keep it.
QList<TextPicture> textPictures()
{
    QStringList listing{QStringLiteral("total 252")};
    const QStringList files{QStringLiteral("alpha"), QStringLiteral("bravo"),   QStringLiteral("charlie"), QStringLiteral("delta"),
                            QStringLiteral("echo"),  QStringLiteral("foxtrot"), QStringLiteral("golf"),    QStringLiteral("hotel"),
                            QStringLiteral("india"), QStringLiteral("juliet"),  QStringLiteral("kilo"),    QStringLiteral("lima")};
    for (const QString& file : files) {
        // Size and day both follow from the length of the name, so the widths of the fields vary
        // from row to row. "alpha" has five letters, which gives 5 * 3791 = 18955 and "May 5";
        // "foxtrot" has seven, which gives 26537 and "May 7". The capture must show the same
        // values, so a change to the formula needs a new capture.
        const qsizetype length = file.size();
        listing.append(QStringLiteral("-rw-r--r-- 1 root root %1 May %2 2026 %3.log").arg(length * 3791).arg(length).arg(file));
    }
    // With these two folders the list has fifteen lines: the total, twelve files and the folders.
    listing.append(QStringLiteral("drwxr-xr-x 2 root root 4096 Apr 2 2026 notes"));
    listing.append(QStringLiteral("drwxr-xr-x 2 root root 4096 Apr 2 2026 src"));
    // One space stands between the fields, although the sizes run from one digit to four. The
    // link's arrow and target are part of its line.
    const QStringList colourListing{
        QStringLiteral("total 16"),
        QStringLiteral("drwxr-xr-x 2 root root 4096 Dec 17 16:33 docs"),
        QStringLiteral("lrwxrwxrwx 1 root root 9 Dec 17 16:33 link.txt -> notes.txt"),
        QStringLiteral("-rw-r--r-- 1 root root 6 Dec 17 16:33 notes.txt"),
        QStringLiteral("-rw-r--r-- 1 root root 2 Dec 17 16:33 readme.md"),
        QStringLiteral("-rwxr-xr-x 1 root root 10 Dec 17 16:33 script.sh"),
    };
    // Kept out of tkLinks and passed on its own with both Tk captures, in the same place where
    // underlinedLinks puts its struck-through row.
    const QString struck = QStringLiteral("The old mirror at ftp.example.net is closed.");
    // The order of the values is name, image, lines and, for some, the struck-through line. A
    // band, a selection or a dark theme changes the look and not the words, so four captures
    // expect the same 29 numbered lines, and light and dark captures of one window share a list.
    // An edit to a shared list therefore changes what is expected of each capture that uses it.
    return {
        {"terminal", captured("terminal"), numberedLines(29)},
        {"terminal with a band in reverse video", captured("terminal-reverse-band"), numberedLines(29)},
        {"terminal with a selection", captured("terminal-selection"), numberedLines(29)},
        {"terminal with a long listing", captured("terminal-listing"), listing},
        codeWithLineNumbers(),
        fileTreeBesideCode(),
        threeColumnTable(),
        tableOfDescriptions(),
        foldersBesideMails(),
        twoColumnsOfProse(),
        narrowNewsColumns(),
        {"dark terminal with a light band", captured("terminal-dark-reverse-band"), numberedLines(29)},
        {"manual page with underlined words", captured("terminal-manual-page"), manualPage},
        {"dark manual page with underlined words", captured("terminal-manual-page-dark"), manualPage},
        {"terminal with a listing in colour", captured("terminal-colour-listing"), colourListing},
        {"Tk links and a struck-through line", captured("tk-links-light"), tkLinks, {struck}},
        {"dark Tk links and a struck-through line", captured("tk-links-dark"), tkLinks, {struck}},
        {"Tk table", captured("tk-table-light"), tkTable},
        {"dark Tk table", captured("tk-table-dark"), tkTable},
        {"Tk ruled table", captured("tk-ruled-light"), tkRuledTable},
        {"dark Tk ruled table", captured("tk-ruled-dark"), tkRuledTable},
        {"Tk tree beside code", captured("tk-tree-light"), tkTree},
        {"dark Tk tree beside code", captured("tk-tree-dark"), tkTree},
        {"Tk side panel beside prose", captured("tk-panel-light"), tkPanel},
        {"dark Tk side panel beside prose", captured("tk-panel-dark"), tkPanel},
        underlinedLinks("Qt links and a struck-through line", Qt::white, QColor(30, 30, 30), QColor(6, 69, 173)),
        underlinedLinks("dark Qt links and a struck-through line", QColor(30, 30, 30), QColor(220, 220, 220), QColor(108, 182, 255)),
    };
}

} // namespace vesk::test
