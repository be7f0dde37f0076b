#include "platform/recognition/DesktopFrame.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// A page of `ground` grey, 300 x 200, with `window` filled with `inside` and a line of text in it.
QImage page(int ground, const QRect& window, int inside)
{
    QImage image(300, 200, QImage::Format_Grayscale8);
    image.fill(QColor(ground, ground, ground));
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
        // Not frames: the page's own ground, a panel at one side, a dark ground, a desktop of nearly the page's grey,
        // a margin as light as a window's own.
        {"a page without a frame", page(255, window, 255), QRect(0, 0, 300, 200)},
        {"a panel along three sides", page(230, QRect(60, 0, 240, 200), 255), QRect(0, 0, 300, 200)},
        {"a dark frame", page(40, window, 255), QRect(0, 0, 300, 200)},
        {"a frame of nearly the window's grey", page(250, window, 255), QRect(0, 0, 300, 200)},
        {"a frame round a dark window", page(200, window, 60), QRect(0, 0, 300, 200)},
        {"a light window's own margin round its view", page(239, window, 255), QRect(0, 0, 300, 200)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DesktopFrame::inside(test.page), test.inside);
    }
}
