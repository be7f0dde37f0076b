#define ZX_USE_UTF8 1
#include "library/ImageTools.h"
#include "platform/Platform.h"
#include "platform/recognition/OnDeviceRecognizer.h"
#include "support/AwaitTask.h"

#include <QFontMetrics>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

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

// "Line 1 text", "Line 2 text"...: the words line up into columns from row to row.
QStringList numberedLines(int count)
{
    QStringList lines;
    for (int n = 1; n <= count; ++n) lines.append(QStringLiteral("Line %1 text").arg(n));
    return lines;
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
    for (const Case& terminalCase : {Case{"80 x 30", {566, 426}, numberedLines(29), 12, false},
                                     Case{"80 x 30 focused", {566, 426}, numberedLines(29), 12, true},
                                     Case{"wide", {1920, 1080}, numberedLines(50), 14, false}}) {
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

TEST(Recognition, ReadsTwoColumnsOfProseOneAfterTheOther)
{
    const QStringList left{QStringLiteral("Vesk keeps every capture in one library on"), QStringLiteral("this computer. Screenshots, recordings and"),
                           QStringLiteral("scrolling captures are stored side by side,"), QStringLiteral("each with a title, the time it was taken and"),
                           QStringLiteral("the text that was recognised in it, so that a"), QStringLiteral("search finds a picture by the words it shows."),
                           QStringLiteral("Nothing leaves the machine unless you share"), QStringLiteral("it yourself.")};
    const QStringList right{QStringLiteral("The editor opens a capture for markup. You"), QStringLiteral("can draw arrows, shapes and text, blur what"),
                            QStringLiteral("should stay private, crop the picture and"), QStringLiteral("add a background. Every change can be undone"),
                            QStringLiteral("and the original stays in the library until"), QStringLiteral("you save over it. Exports write a copy in"),
                            QStringLiteral("the format and size that you choose for"), QStringLiteral("each of them.")};
    QImage image(1200, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(19);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (qsizetype n = 0; n < left.size(); ++n) {
        painter.drawText(30, 50 + 30 * int(n), left[n]);
        painter.drawText(640, 50 + 30 * int(n), right[n]);
    }
    painter.end();
    // Line by line, the left column first; a space or a capital may be misread.
    const auto loose = [](const QString& text) { return text.toLower().remove(QLatin1Char(' ')).toStdString(); };
    EXPECT_EQ(loose(recognize(image)), loose((left + right).join(QLatin1Char('\n'))));
}
