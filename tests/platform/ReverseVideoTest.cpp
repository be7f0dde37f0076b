#include "platform/recognition/ReverseVideo.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;

namespace {

QImage drawn(const std::function<void(QPainter&)>& draw)
{
    QImage image(400, 160, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
}

void text(QPainter& painter, const QColor& colour, int pixels, bool bold, const QRect& at, const QString& words)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, words);
}

// Words in a terminal's bold: each letter drawn twice a pixel apart, as xterm does, so that they touch and
// close in their holes.
void terminalBold(QPainter& painter, const QPoint& at, const QString& words)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(at, words);
    painter.drawText(at + QPoint(1, 0), words);
}

// A line of text with a line under it or through it.
void crossed(QPainter& painter, bool underlined, const QString& words)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setUnderline(underlined);
    font.setStrikeOut(!underlined);
    painter.setFont(font);
    painter.drawText(10, 40, words);
}

} // namespace

TEST(ReverseVideo, TurnsLightTextOnADarkGroundDarkOnLightAndLeavesDarkTextAlone)
{
    const QRect band(0, 40, 400, 30);
    const auto withBand = [&](QPainter& painter) {
        text(painter, Qt::black, 14, false, QRect(10, 10, 380, 30), QStringLiteral("Above the band"));
        painter.fillRect(band, Qt::black);
        text(painter, Qt::white, 14, false, band.adjusted(10, 0, 0, 0), QStringLiteral("Chosen line"));
        text(painter, Qt::black, 14, false, QRect(10, 80, 380, 30), QStringLiteral("Below the band"));
    };
    QImage page = drawn(withBand);
    ReverseVideo::toDarkOnLight(page);
    // The band's ground is now the page's, its text dark; the lines around it are as they were.
    EXPECT_EQ(page.pixelColor(390, 55), QColor(Qt::white));
    QImage expected = drawn([&](QPainter& painter) {
        withBand(painter);
        painter.fillRect(band, Qt::white);
        text(painter, Qt::black, 14, false, band.adjusted(10, 0, 0, 0), QStringLiteral("Chosen line"));
    });
    EXPECT_EQ(page.copy(0, 0, 400, 40), expected.copy(0, 0, 400, 40));
    EXPECT_EQ(page.copy(0, 70, 400, 90), expected.copy(0, 70, 400, 90));
    int darkInBand = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = 0; x < 400; ++x) darkInBand += qGray(page.pixel(x, y)) < 128;
    }
    EXPECT_GT(darkInBand, 100);
    EXPECT_LT(darkInBand, band.width() * band.height() / 5);

    // Dark shapes that hold no light text, or only a letter's holes, are not grounds.
    struct Case {
        const char* name;
        std::function<void(QPainter&)> draw;
    };
    const Case untouched[] = {
        {"a heading in large bold letters", [](QPainter& painter) { text(painter, Qt::black, 110, true, QRect(10, 0, 390, 160), QStringLiteral("B8")); }},
        {"a grid of rules",
         [](QPainter& painter) {
             painter.setPen(Qt::black);
             for (int x = 0; x < 400; x += 40) painter.drawLine(x, 0, x, 159);
             for (int y = 0; y < 160; y += 40) painter.drawLine(0, y, 399, y);
             text(painter, Qt::black, 14, false, QRect(45, 45, 300, 30), QStringLiteral("In a cell"));
         }},
        {"words in a terminal's bold", [](QPainter& painter) { terminalBold(painter, QPoint(10, 40), QStringLiteral("grep egrep DESCRIPTION")); }},
        {"a dark bar without text", [](QPainter& painter) { painter.fillRect(0, 0, 400, 24, Qt::black); }},
        // An underline or a line through the letters joins them into one piece that closes in their holes.
        {"underlined words", [](QPainter& painter) { crossed(painter, true, QStringLiteral("https://bugs.example.com/new/report")); }},
        {"a line struck through",
         [](QPainter& painter) { crossed(painter, false, QStringLiteral("The old mirror at ftp.example.net is closed.")); }},
    };
    for (const Case& shape : untouched) {
        SCOPED_TRACE(shape.name);
        const QImage before = drawn(shape.draw);
        QImage after = before;
        ReverseVideo::toDarkOnLight(after);
        EXPECT_EQ(after, before);
    }
}

TEST(ReverseVideo, ReadsADarkPageAsALightOneWithItsLightBandsTurnedToo)
{
    // A dark terminal with a light band over more than half of it, as highlighted lines show, the terminal's
    // ground beside it on both sides.
    const QRect band(4, 36, 392, 92);
    const auto lines = [&](QPainter& painter, const QColor& outside, const QColor& inside) {
        text(painter, outside, 14, false, QRect(10, 4, 380, 30), QStringLiteral("Above the band"));
        text(painter, inside, 14, false, QRect(10, 40, 380, 30), QStringLiteral("First chosen line"));
        text(painter, inside, 14, false, QRect(10, 90, 380, 30), QStringLiteral("Second chosen line"));
        text(painter, outside, 14, false, QRect(10, 128, 380, 30), QStringLiteral("Below the band"));
    };
    QImage page(400, 160, QImage::Format_Grayscale8);
    page.fill(Qt::black);
    {
        QPainter painter(&page);
        painter.fillRect(band, Qt::white);
        lines(painter, Qt::white, Qt::black);
    }
    ReverseVideo::toDarkOnLight(page);
    // Every line dark on the white ground, the band's too.
    const QImage expected = drawn([&](QPainter& painter) { lines(painter, Qt::black, Qt::black); });
    int differ = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) differ += (qGray(page.pixel(x, y)) < 128) != (qGray(expected.pixel(x, y)) < 128);
    }
    EXPECT_LT(differ, 40);
}

TEST(ReverseVideo, LeavesTheLineAboveABandAsItIsWhereItsDescendersTouchTheBand)
{
    // A pager's status bar in the row right below the text, as in a terminal: the tails of "p" and "y" reach
    // the bar's top and join the bar's ground.
    const auto withLine = [](QPainter& painter) { text(painter, Qt::black, 14, false, QRect(10, 10, 380, 30), QStringLiteral("respectively happy typing")); };
    QImage line = drawn(withLine);
    int lowestInk = 0;
    for (int y = 0; y < line.height(); ++y) {
        for (int x = 0; x < line.width(); ++x) lowestInk = qGray(line.pixel(x, y)) < 128 ? y : lowestInk;
    }
    const QRect bar(0, lowestInk, 300, 20);
    const auto withBar = [&](QPainter& painter) {
        withLine(painter);
        painter.fillRect(bar, Qt::black);
        text(painter, Qt::white, 14, false, bar.adjusted(10, 0, 0, 0), QStringLiteral("Manual page line 1"));
    };
    QImage page = drawn(withBar);
    ReverseVideo::toDarkOnLight(page);
    const QImage before = drawn(withBar);
    EXPECT_EQ(page.copy(0, 0, 400, lowestInk - 1), before.copy(0, 0, 400, lowestInk - 1));
    // The bar itself is turned.
    EXPECT_EQ(page.pixelColor(290, bar.center().y()), QColor(Qt::white));
}

TEST(ReverseVideo, TurnsABandOfALightWindowInADarkFrame)
{
    // An area a little larger than a light terminal on a dark desktop, with selected lines in it.
    const QRect window(20, 10, 360, 140);
    const QRect band(22, 60, 300, 40);
    const auto lines = [&](QPainter& painter, const QColor& chosen) {
        text(painter, Qt::black, 14, false, QRect(30, 20, 340, 30), QStringLiteral("Above the band"));
        text(painter, chosen, 14, false, QRect(30, 65, 280, 30), QStringLiteral("First chosen line"));
        text(painter, Qt::black, 14, false, QRect(30, 110, 340, 30), QStringLiteral("Below the band"));
    };
    QImage page(400, 160, QImage::Format_Grayscale8);
    page.fill(QColor(0x1e, 0x1e, 0x1e));
    {
        QPainter painter(&page);
        painter.fillRect(window, Qt::white);
        painter.fillRect(band, Qt::black);
        lines(painter, Qt::white);
    }
    ReverseVideo::toDarkOnLight(page);
    const QImage expected = drawn([&](QPainter& painter) { lines(painter, Qt::black); });
    int differ = 0;
    for (int y = window.top(); y <= window.bottom(); ++y) {
        for (int x = window.left(); x <= window.right(); ++x) differ += (qGray(page.pixel(x, y)) < 128) != (qGray(expected.pixel(x, y)) < 128);
    }
    EXPECT_LT(differ, 40);
}

TEST(ReverseVideo, TurnsADarkPanelAtTheSideOfAWindowInAThinFrameOfItsShade)
{
    // The frame, a few pixels of a dark desktop, touches the panel and would join it into one ground closing
    // in the whole window.
    const QRect window(3, 3, 394, 154);
    const QRect panel(3, 3, 110, 154);
    const auto lines = [&](QPainter& painter, const QColor& names) {
        for (int row = 0; row < 4; ++row) {
            text(painter, names, 14, false, QRect(10, 10 + 30 * row, 100, 30), QStringLiteral("parser.cpp"));
            text(painter, Qt::black, 14, false, QRect(130, 10 + 30 * row, 260, 30), QStringLiteral("return parser.count();"));
        }
    };
    QImage page(400, 160, QImage::Format_Grayscale8);
    page.fill(QColor(0x1e, 0x1e, 0x1e));
    {
        QPainter painter(&page);
        painter.fillRect(window, Qt::white);
        painter.fillRect(panel, QColor(0x25, 0x25, 0x26));
        lines(painter, QColor(0xd4, 0xd4, 0xd4));
    }
    ReverseVideo::toDarkOnLight(page);
    // No ink is left around the window, and the names are dark on light as the code beside them.
    EXPECT_GE(qGray(page.pixel(1, 80)), 128);
    EXPECT_GE(qGray(page.pixel(200, 1)), 128);
    const QImage expected = drawn([&](QPainter& painter) { lines(painter, Qt::black); });
    int differ = 0;
    for (int y = window.top(); y <= window.bottom(); ++y) {
        for (int x = window.left(); x <= window.right(); ++x) differ += (qGray(page.pixel(x, y)) < 128) != (qGray(expected.pixel(x, y)) < 128);
    }
    EXPECT_LT(differ, 40);
}

TEST(ReverseVideo, LeavesNoMarkOutsideTheRoundedCornersAndSoftEdgesOfALightButtonOnADarkPage)
{
    // A dark window's default button: light, rounded and smoothed, with dark words on it.
    const QRect button(100, 40, 90, 48);
    QImage page(400, 160, QImage::Format_Grayscale8);
    page.fill(QColor(0x1e, 0x1e, 0x1e));
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe0, 0xe0, 0xe0));
        painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        text(painter, Qt::black, 16, false, button.adjusted(24, 0, 0, 0), QStringLiteral("Edit"));
    }
    ReverseVideo::toDarkOnLight(page);
    // Dark words on light: nothing darker than a light grey but the letters, at the corners and edges least.
    int marks = 0;
    for (int y = button.top() - 2; y <= button.bottom() + 2; ++y) {
        for (int x = button.left() - 2; x <= button.right() + 2; ++x) {
            const bool letters = x >= button.left() + 20 && x <= button.left() + 70 && y >= button.top() + 10 && y <= button.bottom() - 10;
            marks += !letters && qGray(page.pixel(x, y)) < 170;
        }
    }
    EXPECT_EQ(marks, 0);
}
