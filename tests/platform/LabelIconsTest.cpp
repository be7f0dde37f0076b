/*
 * Draws small sidebar rows in memory and checks which of them LabelIcons::find reports an icon in.
 * Each case is a callback that paints the row's start, while row() supplies the canvas, pen, font
 * and label. Two tables split the cases: drawings that must yield exactly one rectangle, and text,
 * shapes holding text or an icon without a label, which must yield none. The case's name is
 * traced, so a failure in the shared loops says which drawing caused it.
 */
#include "platform/recognition/LabelIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;

namespace {

// A row of a sidebar: whatever `draw` puts at its start, then `label` from x = 40.
QImage row(const QString& label, int pixelSize, const std::function<void(QPainter&)>& draw)
{
    QImage image(320, 60, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.3));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.drawText(40, 36, label);
    // Runs after the label is drawn, so a callback can also remove the label, and starts from the
    // pen and font set above.
    draw(painter);
    return image;
}

} // namespace

TEST(LabelIcons, FindsAnOutlinedOrSolidIconBeforeALabelAndNotLettersMarksOrPrompts)
{
    struct Case {
        const char* name;
        int pixelSize;
        std::function<void(QPainter&)> draw;
    };
    const Case icons[] = {
        {"a speech bubble", 13,
         [](QPainter& painter) {
             painter.drawPolygon(QPolygonF({{12, 21}, {27, 21}, {27, 32}, {17, 32}, {13, 36}, {13, 32}, {12, 32}}));
         }},
        {"a keyboard with its keys inside", 13,
         [](QPainter& painter) {
             painter.drawRoundedRect(QRectF(10.5, 22.5, 20, 11), 2, 2);
             for (const int x : {14, 19, 24}) painter.drawLine(x, 26, x + 2, 26);
             painter.drawLine(15, 30, 25, 30);
         }},
        {"a solid square, beside a larger font", 18, [](QPainter& painter) { painter.fillRect(QRect(10, 18, 18, 18), Qt::black); }},
    };
    for (const Case& icon : icons) {
        SCOPED_TRACE(icon.name);
        const QList<QRect> found = LabelIcons::find(row(QStringLiteral("Report a bug"), icon.pixelSize, icon.draw));
        ASSERT_EQ(found.size(), 1);
        // right() is the last column covered. The keyboard's outline ends at 30.5 and half its 1.3
        // pen reaches 31.15, so column 31 is the furthest allowed and the label at 40 must stay
        // out.
        EXPECT_LT(found.first().right(), 32);
    }

    // Text at the row's start in place of the label's icon.
    const auto text = [](const QString& lead) {
        // Captured by value because the callback outlives this call; baseline 36 is the label's
        // own.
        return [lead](QPainter& painter) { painter.drawText(12, 36, lead); };
    };
    const Case kept[] = {
        {"a copyright sign", 13, text(QStringLiteral("©"))},
        {"an at sign", 13, text(QStringLiteral("@"))},
        {"a prompt", 13, text(QStringLiteral("$"))},
        {"a root prompt", 13, text(QStringLiteral("#"))},
        {"a bullet", 13, text(QStringLiteral("•"))},
        {"a wide letter", 13, text(QStringLiteral("W"))},
        {"a wide round letter", 13, text(QStringLiteral("O"))},
        {"a percent sign", 13, text(QStringLiteral("%"))},
        {"a key's cap with its name", 13,
         [](QPainter& painter) {
             painter.drawRoundedRect(QRectF(4.5, 20.5, 30, 19), 2, 2);
             QFont small = painter.font();
             small.setPixelSize(10);
             painter.setFont(small);
             painter.drawText(8, 34, QStringLiteral("Ctrl"));
         }},
        {"a disc with initials cut out", 13,
         [](QPainter& painter) {
             painter.setBrush(Qt::black);
             painter.drawEllipse(QRectF(8, 18, 22, 22));
             // Set after the disc is drawn, so its rim stays black and only the letters are white.
             painter.setPen(Qt::white);
             painter.drawText(11, 34, QStringLiteral("JD"));
         }},
        {"an outline with no label beside it", 13,
         [](QPainter& painter) {
             // Clears columns 36 to 319, which takes the label away and leaves white behind.
             painter.eraseRect(QRect(36, 0, 284, 60));
             painter.drawRect(QRectF(10.5, 22.5, 16, 12));
         }},
    };
    for (const Case& shape : kept) {
        SCOPED_TRACE(shape.name);
        EXPECT_TRUE(LabelIcons::find(row(QStringLiteral("Report a bug"), shape.pixelSize, shape.draw)).isEmpty());
    }
}
