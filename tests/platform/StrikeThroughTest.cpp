/*
 * Draws small grey task lines with QPainter, runs StrikeThrough::remove on them in place, and
 * compares the pixels before and after. A struck line must lose its long run of ink while its
 * letters stay, and underlines, table rules and bars must come back unchanged. Each picture has
 * one byte a pixel, so the loops read grey values straight from the scan lines.
 */
#include "platform/recognition/StrikeThrough.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;

namespace {

QImage taskLine(const std::function<void(QPainter&)>& draw)
{
    QImage image(400, 60, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Grey 119 lies below the 160 that the tests count as ink; the white page, and the 228 of the
    // panel further down, lie above it.
    painter.setPen(QColor(0x77, 0x77, 0x77));
    draw(painter);
    return image;
}

void words(QPainter& painter, bool struck, bool underlined)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text's width independent of the screen's resolution, which the
    // limits on run lengths rely on.
    font.setPixelSize(14);
    font.setStrikeOut(struck);
    font.setUnderline(underlined);
    painter.setFont(font);
    painter.drawText(10, 30, QStringLiteral("Fix the crash when a display is removed"));
}

// The longest run of ink in a row of the picture.
int longestRun(const QImage& page)
{
    int longest = 0;
    for (int y = 0; y < page.height(); ++y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x) {
            // A lighter pixel ends the run: values 119, 119, 255, 119 give a longest run of 2.
            run = page.constScanLine(y)[x] < 160 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

} // namespace

TEST(StrikeThrough, TakesOutALineThroughWordsAndLeavesTheirLettersAndOtherLinesAlone)
{
    const QImage plain = taskLine([](QPainter& painter) { words(painter, false, false); });
    const QImage struck = taskLine([](QPainter& painter) { words(painter, true, false); });
    // Without a line this long in the picture to begin with, the check after the removal would
    // prove nothing.
    ASSERT_GT(longestRun(struck), 200);
    QImage page = struck;
    StrikeThrough::remove(page);
    EXPECT_LT(longestRun(page), 40);
    // Only the line's own rows changed, and the letters' strokes across it are still there.
    int changedRows = 0, strokesLeft = 0;
    for (int y = 0; y < page.height(); ++y) {
        bool changed = false;
        for (int x = 0; x < page.width(); ++x) {
            changed = changed || page.constScanLine(y)[x] != struck.constScanLine(y)[x];
            // Counted over the whole picture, and only where the unstruck drawing has ink too, so
            // remains of the line between letters don't pass for strokes.
            strokesLeft += page.constScanLine(y)[x] < 160 && plain.constScanLine(y)[x] < 160;
        }
        changedRows += changed ? 1 : 0;
    }
    EXPECT_LE(changedRows, 3);
    EXPECT_GT(strokesLeft, 200);

    struct Case {
        const char* name;
        std::function<void(QPainter&)> draw;
    };
    const Case kept[] = {
        {"underlined words", [](QPainter& painter) { words(painter, false, true); }},
        {"a rule between rows of a table",
         [](QPainter& painter) {
             painter.drawText(10, 20, QStringLiteral("Monday   Write the notes"));
             painter.drawLine(0, 24, 399, 24);
             painter.drawText(10, 38, QStringLiteral("Tuesday  Read them again"));
         }},
        {"a bar", [](QPainter& painter) { painter.fillRect(0, 20, 400, 6, painter.pen().color()); }},
    };
    for (const Case& shape : kept) {
        SCOPED_TRACE(shape.name);
        const QImage before = taskLine(shape.draw);
        QImage after = before;
        StrikeThrough::remove(after);
        // Equal pixel for pixel: even one altered grey value fails.
        EXPECT_EQ(after, before);
    }
}

// A struck task on a grey panel of a white page: the line is taken out with the panel's grey, not the page's
// white, which would leave a light line through the letters.
TEST(StrikeThrough, TakesOutALineWithTheGroundAroundIt)
{
    const QImage struck = taskLine([](QPainter& painter) {
        painter.fillRect(0, 10, 400, 30, QColor(228, 228, 228));
        words(painter, true, false);
    });
    QImage page = struck;
    StrikeThrough::remove(page);
    int changed = 0, notPanel = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (page.constScanLine(y)[x] == struck.constScanLine(y)[x]) continue;
            ++changed;
            notPanel += page.constScanLine(y)[x] != 228 ? 1 : 0;
        }
    }
    // If nothing were removed, no pixel would differ and the count of wrong greys would be 0 as
    // well, so a minimum of changed pixels is needed.
    EXPECT_GT(changed, 200);
    EXPECT_EQ(notPanel, 0);
}
