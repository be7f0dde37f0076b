#define ZX_USE_UTF8 1
#include "library/ImageTools.h"
#include "platform/Platform.h"
#include "platform/recognition/OnDeviceRecognizer.h"
#include "platform/recognition/TextObservationReader.h"
#include "support/AwaitTask.h"
#include "support/TextCorpus.h"
#include "support/TextPictures.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <utility>

using namespace vesk;

namespace {

QImage qrCode(const QString& payload, int module = 8)
{
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(payload.toStdString(), 0, 0);
    QImage code(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) code.setPixel(x, y, matrix.get(x, y) ? 0xff000000u : 0xffffffffu);
    }
    return code.scaled(code.size() * module);
}

// A white page with lines of large dark text under an optional code.
QImage page(QSize size, const QStringList& lines, const QImage& code = {})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    int y = 40;
    if (!code.isNull()) {
        painter.drawImage(40, y, code);
        y += code.height() + 20;
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const QString& line : lines) {
        painter.drawText(40, y + 32, line);
        y += 56;
    }
    return image;
}

// A terminal's rows in a monospace font from the picture's top-left corner, black on white like an xterm. A
// focused xterm shows its solid block cursor at the start of the row below.
QImage terminal(QSize size, const QStringList& rows, int pixels, bool cursor = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int height = QFontMetrics(font).height();
    for (qsizetype n = 0; n < rows.size(); ++n) painter.drawText(2, height * int(n + 1) - 3, rows[n]);
    if (cursor) painter.fillRect(2, height * int(rows.size()), QFontMetrics(font).horizontalAdvance(QLatin1Char('L')), height, Qt::black);
    return image;
}

// Rows of a long listing and of a process table: short fields padded into columns, several spaces apart.
QStringList listing()
{
    const QStringList owners{QStringLiteral("root"), QStringLiteral("daemon"), QStringLiteral("nobody")};
    const QStringList names{QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"), QStringLiteral("delta"),
                            QStringLiteral("echo"), QStringLiteral("foxtrot"), QStringLiteral("golf"), QStringLiteral("hotel"),
                            QStringLiteral("india"), QStringLiteral("juliet")};
    QStringList rows;
    for (int n = 1; n <= 20; ++n) {
        rows.append(QStringLiteral("%1 %2 May %3.%4")
                        .arg(owners[n % 3], -8)
                        .arg(qlonglong(n) * n * n * 7919 % 90000000, 10)
                        .arg(names[n % 10], n > 10 ? QStringLiteral("txt") : QStringLiteral("log")));
    }
    return rows;
}

QStringList processTable()
{
    QStringList rows{QStringLiteral("  PID USER        PR  NI    VIRT    RES  COMMAND")};
    for (int n = 1; n <= 16; ++n) {
        rows.append(QStringLiteral("%1 %2 %3 %4 %5 %6  %7")
                        .arg(n * 317, 5)
                        .arg(n % 2 ? QStringLiteral("root") : QStringLiteral("nobody"), -9)
                        .arg(20, 4)
                        .arg(n % 3 ? 0 : -20, 3)
                        .arg(n * 40961 % 900000, 7)
                        .arg(n * 1237 % 90000, 6)
                        .arg(n % 2 ? QStringLiteral("worker") : QStringLiteral("daemon")));
    }
    return rows;
}

// Edits that turn one text into the other.
qsizetype editDistance(const QString& a, const QString& b)
{
    QList<qsizetype> previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// A line read as the expected one: the same numbers in the same order, and otherwise no more than a letter or
// sign in ten misread (a bitmap font's "w" for "u", a comma for a dot); spaces and capitals aside.
bool sameLine(const QString& read, const QString& expected)
{
    const auto digits = [](const QString& line) { return QString(line).remove(QRegularExpression(QStringLiteral("[^0-9]"))); };
    const auto loose = [](const QString& line) { return line.toLower().remove(QLatin1Char(' ')); };
    return digits(read) == digits(expected) && editDistance(loose(read), loose(expected)) <= 1 + loose(expected).size() / 10;
}

QString recognize(const QImage& image)
{
    return test::awaitTask(ImageTools::recognize(image));
}

} // namespace

TEST(Recognition, ReadsLinesOfLargeTextInOrder)
{
    // Small enough to be enlarged before reading.
    EXPECT_EQ(recognize(page({560, 160}, {QStringLiteral("Vesk reads this line"), QStringLiteral("and then this one")})),
              QStringLiteral("Vesk reads this line\nand then this one"));
}

TEST(Recognition, ListsAPrintedPayloadOnceAndAnUnprintedOneLast)
{
    const QString printed = QStringLiteral("Hello from Vesk");
    const QString both = recognize(page({1000, 420}, {printed}, qrCode(printed)));
    EXPECT_EQ(both.split(QLatin1Char('\n')).count(printed), 1) << both.toStdString();

    const QString hidden = QStringLiteral("https://example.com/q/42");
    const QString text = recognize(page({1000, 420}, {QStringLiteral("Scan the code")}, qrCode(hidden)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.last(), hidden) << text.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Scan the code"))) << text.toStdString();
}

// A dark theme draws its QR code light on the dark ground: the code is read, and its modules are not read as
// stray words beside the lines (a real Tk window, alone and in a dark frame).
TEST(Recognition, ReadsALightCodeOnADarkGroundAsItsPayloadAlone)
{
    for (const char* name : {"tk-qr-dark", "tk-qr-dark-framed"}) {
        const QImage picture(QStringLiteral(":/text-pictures/%1.png").arg(QLatin1String(name)));
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_EQ(recognize(picture).toStdString(), "Scan to open the download page\non your phone, or visit\n"
                                                    "example.org/app/download\nhttps://example.org/app/download?from=poster")
            << name;
    }
}

// Words on a ground of a bright colour (a search's yellow highlight, a green or cyan marker) read as on the
// page, as does text in those colours on white, and white words on a selection in a desktop's accent colour.
TEST(Recognition, ReadsHighlightedWordsAndBrightlyColouredText)
{
    QImage image(720, 170, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const auto draw = [&](int baseline, const QStringList& words, const QList<QColor>& grounds, const QList<QColor>& colours) {
        int x = 20;
        for (qsizetype n = 0; n < words.size(); ++n) {
            const int width = metrics.horizontalAdvance(words[n]);
            if (grounds[n] != Qt::white) painter.fillRect(x - 3, baseline - metrics.ascent() - 2, width + 6, metrics.height() + 4, grounds[n]);
            painter.setPen(colours[n]);
            painter.drawText(x, baseline, words[n]);
            x += width + metrics.horizontalAdvance(QLatin1Char(' ')) + 6;
        }
    };
    draw(40, {QStringLiteral("Search"), QStringLiteral("found"), QStringLiteral("highlighted"), QStringLiteral("words")},
         {Qt::white, Qt::yellow, Qt::yellow, QColor(0, 255, 0)}, {Qt::black, Qt::black, Qt::black, Qt::black});
    draw(90, {QStringLiteral("Names"), QStringLiteral("link.txt"), QStringLiteral("and"), QStringLiteral("script.sh")},
         {Qt::white, Qt::white, Qt::white, Qt::white}, {Qt::black, QColor(0, 255, 255), Qt::black, QColor(0, 255, 0)});
    draw(140, {QStringLiteral("Chosen"), QStringLiteral("folders"), QStringLiteral("and"), QStringLiteral("files")},
         {QColor(0x30, 0x8c, 0xc6), Qt::white, QColor(0x3d, 0xae, 0xe9), Qt::white}, {Qt::white, Qt::black, Qt::white, Qt::black});
    painter.end();
    EXPECT_EQ(recognize(image).toStdString(), "Search found highlighted words\nNames link.txt and script.sh\nChosen folders and files");
}

// An area a little larger than a window on a dark desktop: the window's coloured lines read as on the window
// alone, and so does coloured text on a dark panel beside it.
TEST(Recognition, ReadsColouredLinesOfALightWindowInADarkFrame)
{
    QImage image(760, 260, QImage::Format_RGB32);
    image.fill(QColor(0x1e, 0x1e, 0x1e));
    QPainter painter(&image);
    painter.fillRect(20, 20, 720, 220, Qt::white);
    painter.fillRect(20, 180, 720, 60, QColor(0x25, 0x25, 0x26));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    painter.setFont(font);
    const QList<std::pair<QColor, QString>> lines{
        {Qt::black, QStringLiteral("Setting up the new release")},
        {QColor(0, 0, 0xee), QStringLiteral("The download page is at example.org/download")},
        {QColor(0xcc, 0, 0), QStringLiteral("Warning: back up your settings first.")},
        {QColor(0, 0xaa, 0xaa), QStringLiteral("Linked folder: shared/projects/archive")},
        {QColor(0x6c, 0xb6, 0xff), QStringLiteral("Output written to the build folder")},
    };
    QStringList expected;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        painter.setPen(lines[n].first);
        painter.drawText(36, 50 + 36 * int(n) + (n == 4 ? 14 : 0), lines[n].second);
        expected.append(lines[n].second);
    }
    painter.end();
    EXPECT_EQ(recognize(image).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// An area a little larger than a terminal on a desktop of any shade: every line, each where it stands on the
// picture.
TEST(Recognition, ReadsAWindowOnADesktopOfAnyShadeAndPlacesItsLines)
{
    QStringList rows;
    for (int n = 1; n <= 12; ++n) rows.append(QStringLiteral("Entry %1 value").arg(n));
    const QImage window = terminal(QSize(880, 560), rows, 14);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    const int lineHeight = QFontMetrics(font).height();
    for (const QColor desktop : {QColor(0x3b, 0x30, 0x30), QColor(0x2e, 0x3b, 0x4e), QColor(0xa0, 0xa0, 0xa0)}) {
        for (const int frame : {4, 40}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1, %2 px").arg(desktop.name()).arg(frame)));
            QImage image(window.size() + QSize(2 * frame, 2 * frame), QImage::Format_RGB32);
            image.fill(desktop);
            QPainter(&image).drawImage(frame, frame, window);
            const QList<TextObservation> lines = TextObservationReader::read(image, std::atomic<bool>(false));
            ASSERT_EQ(lines.size(), rows.size());
            for (qsizetype n = 0; n < rows.size(); ++n) {
                EXPECT_TRUE(sameLine(lines[n].text, rows[n])) << lines[n].text.toStdString();
                // The box as a share of the picture from its bottom-left corner: its top is the line's bottom.
                const QRectF& box = lines[n].box;
                EXPECT_NEAR(box.left() * image.width(), frame + 2, 4);
                EXPECT_NEAR((1 - box.top()) * image.height(), frame + lineHeight * (n + 1) - 3, lineHeight / 2.0);
            }
        }
    }
}

TEST(Recognition, FindsNothingOnAnEmptyPicture)
{
    QImage blank(640, 480, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    EXPECT_EQ(recognize(blank), QString());
    EXPECT_EQ(OnDeviceRecognizer().recognize(QImage()).lines, QStringList());
}


TEST(Recognition, ReadsATerminalLineByLineAlsoInAWidePicture)
{
    struct Case {
        const char* name;
        QSize size;
        QStringList rows;
        int pixels;
        bool cursor;
    };
    // An 80 x 30 xterm (enlarged before reading), focused or not, and short lines on a maximised one.
    for (const Case& terminalCase : {Case{"80 x 30", {566, 426}, test::numberedLines(29), 12, false},
                                     Case{"80 x 30 focused", {566, 426}, test::numberedLines(29), 12, true},
                                     Case{"wide", {1920, 1080}, test::numberedLines(50), 14, false}}) {
        SCOPED_TRACE(terminalCase.name);
        EXPECT_EQ(recognize(terminal(terminalCase.size, terminalCase.rows, terminalCase.pixels, terminalCase.cursor)).toStdString(),
                  terminalCase.rows.join(QLatin1Char('\n')).toStdString());
    }
}

TEST(Recognition, ReadsEachRowOfATableWhateverTheGapsBetweenItsFields)
{
    // On a maximised terminal: read as columns, a row's fields would stand on lines of their own.
    for (const auto& [name, rows] : {std::pair{"listing", listing()}, std::pair{"process table", processTable()}}) {
        SCOPED_TRACE(name);
        const QString text = recognize(terminal({1920, 1080}, rows, 14));
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), rows.size()) << text.toStdString();
        // Every field on its row's line, in order; the odd letter or space may be misread between them.
        for (qsizetype n = 0; n < rows.size(); ++n) {
            const QString line = QString(lines[n]).remove(QLatin1Char(' '));
            qsizetype at = 0;
            for (const QString& field : rows[n].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                at = line.indexOf(field, at);
                ASSERT_GE(at, 0) << "\"" << field.toStdString() << "\" not on line " << n + 1 << ": " << text.toStdString();
            }
        }
    }
}

// Pictures as users capture them, each read line by line as it stands on screen: the lines in order, none
// dropped, garbled or joined to another, every number kept, nothing read that the picture does not show.
TEST(Recognition, ReadsEveryLineOfTerminalsCodeTablesAndColumnsAsItStands)
{
    for (const test::TextPicture& picture : test::textPictures()) {
        SCOPED_TRACE(picture.name);
        const QString text = recognize(picture.image);
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeIf([&](const QString& line) {
            return std::any_of(picture.mayRead.begin(), picture.mayRead.end(), [&](const QString& shown) { return sameLine(line, shown); });
        });
        ASSERT_EQ(lines.size(), picture.lines.size()) << text.toStdString();
        for (qsizetype n = 0; n < lines.size(); ++n) {
            EXPECT_TRUE(sameLine(lines[n], picture.lines[n]))
                << "line " << n + 1 << " reads \"" << lines[n].toStdString() << "\" for \"" << picture.lines[n].toStdString() << "\"";
        }
    }
}

// vim in a light terminal: its code is read apart from the rest, and the column of line numbers beside it,
// read again, is read with the code it numbers, not as a column of its own.
TEST(Recognition, ReadsLineNumbersWithTheCodeTheyNumberInALightEditor)
{
    const QList<test::CorpusPicture> pictures = test::textCorpus();
    const auto vim = std::find_if(pictures.begin(), pictures.end(),
                                  [](const test::CorpusPicture& picture) { return picture.name == QStringLiteral("terminal-vim-light"); });
    ASSERT_NE(vim, pictures.end());
    const QStringList read = OnDeviceRecognizer().recognize(vim->image).lines;
    for (const char* line : {"1 #include <stdio.h>", "2 #include <string.h>", "5 int main(void)",
                             "11 while (fgets(line, sizeof line, stdin) != NULL) {", "23 }"}) {
        EXPECT_TRUE(read.contains(QString::fromLatin1(line))) << line << " not in:\n" << read.join(QLatin1Char('\n')).toStdString();
    }
}

// less -N, light and dark: lines that hold a number alone are read as that number, and the layout's putting
// the status bar, which starts further left, before the text does not put the last lines after it.
TEST(Recognition, ReadsAPagersNumberedLinesInOrderAboveItsStatusBar)
{
    const QList<test::CorpusPicture> pictures = test::textCorpus();
    for (const char* name : {"terminal-less-light", "terminal-less-dark"}) {
        SCOPED_TRACE(name);
        const auto less = std::find_if(pictures.begin(), pictures.end(),
                                       [&](const test::CorpusPicture& picture) { return picture.name == QLatin1String(name); });
        ASSERT_NE(less, pictures.end());
        const QStringList read = OnDeviceRecognizer().recognize(less->image).lines;
        qsizetype at = 0;
        for (const char* line : {"10 across every pause.", "11", "12 The library finds a capture by the words it shows. Text is read on", "14",
                                 "16 scroll when asked; capture them a screen at a time.", "release.txt (END)"}) {
            at = read.indexOf(QString::fromLatin1(line), at);
            ASSERT_GE(at, 0) << line << " not in order in:\n" << read.join(QLatin1Char('\n')).toStdString();
        }
    }
}
