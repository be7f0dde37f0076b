#include "platform/recognition/DesktopFrame.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// A page of `ground` grey, 300 x 200, with `window` filled with `inside` and a line of text in it; the ground
// with a fine grain of up to `grain` levels either way, as a wallpaper's.
QImage page(int ground, const QRect& window, int inside, int grain = 0)
{
    QImage image(300, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) row[x] = uchar(ground + (x * 7 + y * 11) % (2 * grain + 1) - grain);
    }
    QPainter painter(&image);
    painter.fillRect(window, QColor(inside, inside, inside));
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(window.adjusted(8, 8, -8, -8), QStringLiteral("Entry 1 value"));
    return image;
}

} // namespace

TEST(DesktopFrame, FindsTheWindowADesktopFrameClosesInAndNothingElse)
{
    const QRect window(6, 40, 280, 150);
    struct Case {
        const char* name;
        QImage page;
        QRect inside;
    };
    const Case cases[] = {
        // A dark desktop turned light, and a light grey one, around a white window.
        {"a turned dark desktop", page(196, window, 255), window},
        {"a light grey desktop", page(160, window, 255), window},
        {"a wide frame round a small window", page(225, QRect(50, 45, 200, 110), 255), QRect(50, 45, 200, 110)},
        // A desktop the page's turning left dark, a window in the screen's corner, grainy wallpapers (one of them
        // straddling the line between ink and ground).
        {"a dark frame", page(40, window, 255), window},
        {"a window in a corner", page(196, QRect(0, 0, 260, 170), 255), QRect(0, 0, 260, 170)},
        {"a grainy light grey desktop", page(200, window, 255, 6), window},
        {"a grainy mid grey desktop", page(127, window, 255, 4), window},
        // Not frames: the page's own ground, a panel at one side, a wallpaper of coarse grain, a desktop of nearly
        // the page's grey, a margin as light as a window's own.
        {"a page without a frame", page(255, window, 255), QRect(0, 0, 300, 200)},
        {"a panel along three sides", page(230, QRect(60, 0, 240, 200), 255), QRect(0, 0, 300, 200)},
        {"a coarse grained desktop", page(180, window, 255, 40), QRect(0, 0, 300, 200)},
        {"a frame of nearly the window's grey", page(250, window, 255), QRect(0, 0, 300, 200)},
        {"a frame round a dark window", page(200, window, 60), QRect(0, 0, 300, 200)},
        {"a light window's own margin round its view", page(239, window, 255), QRect(0, 0, 300, 200)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DesktopFrame::inside(test.page), test.inside);
    }
}
