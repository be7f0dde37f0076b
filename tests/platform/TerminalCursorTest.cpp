/*
 * Draws small grey pictures of a row with the digit 3 and a shape to its right, and runs
 * TerminalCursor::erase on them in place. A hollow or solid box of 9 by 19 pixels must vanish and
 * leave the row as drawn without it, while other shapes must keep every pixel.
 */
#include "platform/recognition/TerminalCursor.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;

namespace {

// The digit is drawn before `draw` runs, so the shape inherits the black pen and the font; a
// callback that draws nothing gives the bare row.
QImage cursorRow(const std::function<void(QPainter&)>& draw)
{
    QImage image(200, 60, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.drawText(10, 30, QStringLiteral("3"));
    draw(painter);
    return image;
}

// An outline `thickness` pixels thick just inside `box`.
void outline(QPainter& painter, const QRect& box, int thickness)
{
    // A one-pixel pen makes drawRect cover one pixel more than the size it is given, hence the
    // extra -1. The box at (40, 12) of 9 by 19 gets its first ring on columns 40 to 48 and its
    // second on 41 to 47.
    for (int n = 0; n < thickness; ++n) painter.drawRect(box.adjusted(n, n, -n - 1, -n - 1));
}

} // namespace

TEST(TerminalCursor, PaintsOverAnEmptyOrSolidCellSizedBoxAndLeavesCheckBoxesAndLettersAlone)
{
    const QImage number = cursorRow([](QPainter&) {});
    for (const int thickness : {1, 2}) {
        SCOPED_TRACE(thickness);
        QImage page = cursorRow([&](QPainter& painter) { outline(painter, QRect(40, 12, 9, 19), thickness); });
        TerminalCursor::erase(page);
        EXPECT_EQ(page, number);
    }
    QImage focused = cursorRow([](QPainter& painter) { painter.fillRect(QRect(40, 12, 9, 19), Qt::black); });
    TerminalCursor::erase(focused);
    EXPECT_EQ(focused, number);

    struct Case {
        const char* name;
        std::function<void(QPainter&)> draw;
    };
    const Case kept[] = {
        {"a check box", [](QPainter& painter) { outline(painter, QRect(40, 14, 14, 14), 1); }},
        {"a box with a letter in it",
         [](QPainter& painter) {
             outline(painter, QRect(40, 10, 12, 22), 1);
             painter.drawText(42, 28, QStringLiteral("x"));
         }},
        {"a box open on one side", [](QPainter& painter) { painter.drawPolyline(QPolygon({{48, 12}, {40, 12}, {40, 30}, {48, 30}})); }},
        {"a field as wide as a line", [](QPainter& painter) { outline(painter, QRect(40, 12, 120, 19), 1); }},
        {"letters", [](QPainter& painter) { painter.drawText(40, 30, QStringLiteral("0O[]D")); }},
        {"a ticked check box", [](QPainter& painter) { painter.fillRect(QRect(40, 14, 14, 14), Qt::black); }},
        {"a bold letter's stroke", [](QPainter& painter) { painter.fillRect(QRect(40, 14, 4, 16), Qt::black); }},
    };
    for (const Case& shape : kept) {
        SCOPED_TRACE(shape.name);
        // Compared with its own picture before erasing, not with the bare row, as nothing may
        // change.
        const QImage before = cursorRow(shape.draw);
        QImage after = before;
        TerminalCursor::erase(after);
        EXPECT_EQ(after, before);
    }
}
