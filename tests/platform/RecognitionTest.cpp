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

// A terminal's lines "Line 1 text", "Line 2 text"... in a monospace font from the picture's top-left corner,
// black on white like an xterm: the words line up into columns from row to row. A focused xterm shows its
// solid block cursor at the start of the row below.
QImage terminal(QSize size, int lines, int pixels, bool cursor = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int height = QFontMetrics(font).height();
    for (int n = 1; n <= lines; ++n) painter.drawText(2, height * n - 3, QStringLiteral("Line %1 text").arg(n));
    if (cursor) painter.fillRect(2, height * lines, QFontMetrics(font).horizontalAdvance(QLatin1Char('L')), height, Qt::black);
    return image;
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
        int lines;
        int pixels;
        bool cursor;
    };
    // An 80 x 30 xterm (enlarged before reading), focused or not, and short lines on a maximised one.
    for (const Case& terminalCase : {Case{"80 x 30", {566, 426}, 29, 12, false}, Case{"80 x 30 focused", {566, 426}, 29, 12, true},
                                     Case{"wide", {1920, 1080}, 50, 14, false}}) {
        SCOPED_TRACE(terminalCase.name);
        QStringList expected;
        for (int n = 1; n <= terminalCase.lines; ++n) expected.append(QStringLiteral("Line %1 text").arg(n));
        EXPECT_EQ(recognize(terminal(terminalCase.size, terminalCase.lines, terminalCase.pixels, terminalCase.cursor)).toStdString(),
                  expected.join(QLatin1Char('\n')).toStdString());
    }
}
