#include "platform/recognition/ControlMarks.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;

namespace {

// A row of a dialog on a ground of `ground`: "Label" in black from x = 40, and what `draw` adds before it or
// around it. No smoothing, so that a mark painted over leaves exactly the row without it.
QImage dialogRow(const std::function<void(QPainter&)>& draw, int ground = 255)
{
    QImage image(320, 48, QImage::Format_Grayscale8);
    image.fill(QColor(ground, ground, ground));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(40, 30, QStringLiteral("Label"));
    draw(painter);
    return image;
}

const QColor frameGrey(145, 145, 145);

// A drop-down list's field with its `button` and the arrow in it.
std::function<void(QPainter&)> dropDown(const QRect& button)
{
    return [button](QPainter& p) {
        p.setPen(frameGrey);
        p.drawRect(34, 10, 200, 25);
        p.drawRect(button.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({{215, 20}, {227, 20}, {221, 26}}));
    };
}

} // namespace

TEST(ControlMarks, PaintsOverFieldFramesAndCheckAndRadioMarksBeforeLabels)
{
    const QRect mark(20, 18, 10, 10);
    struct Case {
        const char* name;
        std::function<void(QPainter&)> draw;
        int ground = 255;
        std::function<void(QPainter&)> remains = [](QPainter&) {};
    };
    const Case erased[] = {
        {"an empty check box", [&](QPainter& p) { p.setPen(frameGrey); p.drawRect(mark); }},
        {"a crossed check box",
         [&](QPainter& p) {
             p.setPen(frameGrey);
             p.drawRect(mark);
             p.setPen(Qt::black);
             p.drawLine(mark.topLeft() + QPoint(3, 3), mark.bottomRight() - QPoint(2, 2));
             p.drawLine(mark.topRight() + QPoint(-2, 3), mark.bottomLeft() + QPoint(3, -2));
         }},
        {"a filled box", [&](QPainter& p) { p.fillRect(mark, Qt::black); }},
        {"a filled disc", [&](QPainter& p) { p.setPen(Qt::black); p.setBrush(Qt::black); p.drawEllipse(mark); }},
        {"a ring around a dot",
         [&](QPainter& p) {
             p.setPen(frameGrey);
             p.drawEllipse(mark);
             p.setPen(Qt::black);
             p.setBrush(Qt::black);
             p.drawEllipse(mark.adjusted(3, 3, -3, -3));
         }},
        {"an empty ring lighter than its label", [&](QPainter& p) { p.setPen(frameGrey); p.drawEllipse(mark); }},
        // A dark theme's radio button turned dark on light: a ring around a ground lighter than the page's.
        {"a ring around a well of its own",
         [&](QPainter& p) {
             p.setPen(Qt::black);
             p.setBrush(Qt::black);
             p.drawEllipse(mark);
             p.setPen(Qt::white);
             p.setBrush(Qt::white);
             p.drawEllipse(mark.adjusted(3, 3, -3, -3));
         },
         220},
        // A dark theme's radio button and check box turned dark on light: a well lighter than the ground, without
        // an outline, around a dot or a tick.
        {"a light well around a dot",
         [&](QPainter& p) {
             p.setPen(Qt::white);
             p.setBrush(Qt::white);
             p.drawEllipse(mark.adjusted(-2, -2, 2, 2));
             p.setPen(Qt::black);
             p.setBrush(Qt::black);
             p.drawEllipse(mark.adjusted(3, 3, -3, -3));
         },
         200},
        {"a light well around a tick",
         [&](QPainter& p) {
             p.fillRect(mark.adjusted(-2, -2, 2, 2), Qt::white);
             p.setPen(Qt::black);
             p.drawPolyline(QPolygon({{22, 23}, {24, 26}, {29, 19}}));
         },
         200},
        // Radio buttons of a group on a row, drawn as dark as their labels: the empty one is a mark because the
        // one with a dot is.
        {"an empty ring beside a ring with a dot",
         [&](QPainter& p) {
             p.setPen(Qt::black);
             p.drawEllipse(mark);
             p.drawEllipse(mark.translated(120, 0));
             p.setBrush(Qt::black);
             p.drawEllipse(mark.translated(120, 0).adjusted(3, 3, -3, -3));
             p.drawText(160, 30, QStringLiteral("Other"));
         },
         255, [](QPainter& p) { p.drawText(160, 30, QStringLiteral("Other")); }},
        // A theme that draws its radio buttons sunken: the upper left half of each ring dark, the rest as light as
        // the ground.
        {"half rings beside one with a dot",
         [&](QPainter& p) {
             p.setPen(QPen(Qt::black, 2));
             p.drawArc(mark, 45 * 16, 180 * 16);
             p.drawArc(mark.translated(120, 0), 45 * 16, 180 * 16);
             p.setPen(Qt::black);
             p.setBrush(Qt::black);
             p.drawEllipse(mark.translated(120, 0).adjusted(3, 3, -3, -3));
             p.drawText(160, 30, QStringLiteral("Other"));
         },
         255, [](QPainter& p) { p.drawText(160, 30, QStringLiteral("Other")); }},
        // A field's frame, one or two pixels, around its text; a button's frame around its face.
        {"a field's frame", [](QPainter& p) { p.setPen(frameGrey); p.drawRect(34, 10, 200, 25); }},
        // A face of another shade inside a button's frame goes with it, the letters on it as dark as they were.
        {"a button's frame around its face",
         [](QPainter& p) {
             p.fillRect(34, 10, 200, 26, QColor(225, 225, 225));
             p.setPen(frameGrey);
             p.drawRect(34, 10, 200, 25);
             p.setPen(Qt::black);
             p.drawText(40, 30, QStringLiteral("Label"));
         }},
        // A sunken field: its top and left sides dark, the others a grey lighter than drawn lines.
        {"a sunken field's frame",
         [](QPainter& p) {
             p.setPen(QColor(235, 235, 235));
             p.drawRect(34, 10, 200, 25);
             p.setPen(frameGrey);
             p.drawPolyline(QPolygon({{34, 35}, {34, 10}, {234, 10}}));
         }},
        // A drop-down list's field with its button, an arrow in it, at its right end: on the field's frame, or a
        // frame of its own.
        {"a drop-down list's field", dropDown(QRect(209, 10, 26, 26))},
        {"a drop-down list's field with its button drawn apart", dropDown(QRect(211, 12, 21, 22))},
        {"a field's frame two pixels thick",
         [](QPainter& p) {
             p.setPen(Qt::black);
             p.drawRect(34, 10, 200, 25);
             p.drawRect(35, 11, 198, 23);
         }},
    };
    for (const Case& test : erased) {
        SCOPED_TRACE(test.name);
        QImage page = dialogRow(test.draw, test.ground);
        ControlMarks::erase(page);
        EXPECT_EQ(page, dialogRow(test.remains, test.ground));
    }

    const Case kept[] = {
        {"a letter o before a word", [](QPainter& p) { p.drawText(8, 30, QStringLiteral("o")); }},
        {"a copyright sign before a word", [](QPainter& p) { p.drawText(8, 30, QStringLiteral("\u00a9")); }},
        {"a bold capital before its word",
         [](QPainter& p) {
             QFont bold = p.font();
             bold.setBold(true);
             bold.setPixelSize(20);
             p.setFont(bold);
             p.drawText(18, 30, QStringLiteral("E"));
         }},
        {"a mark after a word on its row", [&](QPainter& p) { p.fillRect(mark.translated(100, 0), Qt::black); p.drawText(126, 30, QStringLiteral("x")); }},
        {"a box with nothing after it", [&](QPainter& p) { p.setPen(frameGrey); p.drawRect(mark.translated(240, 0)); }},
        {"a table's cells", [](QPainter& p) {
             p.setPen(frameGrey);
             p.drawRect(34, 10, 200, 25);
             p.drawLine(120, 10, 120, 35);
         }},
    };
    for (const Case& test : kept) {
        SCOPED_TRACE(test.name);
        const QImage shown = dialogRow(test.draw, test.ground);
        QImage page = shown;
        ControlMarks::erase(page);
        EXPECT_EQ(page, shown);
    }
}

TEST(ControlMarks, PaintsOverArrowsWithoutAFrameButNoLetter)
{
    // A light theme's field frame breaks at its rounded corners and is not found: its arrows go on their own.
    const auto wedges = [](const QList<QPolygon>& shapes) {
        return [shapes](QPainter& p) {
            p.setPen(Qt::black);
            p.setBrush(Qt::black);
            for (const QPolygon& shape : shapes) p.drawPolygon(shape);
        };
    };
    const struct {
        const char* name;
        QList<QPolygon> shapes;
    } arrows[] = {
        {"a drop-down's arrow after the text", {QPolygon({{200, 20}, {210, 20}, {205, 25}})}},
        {"a number field's arrows", {QPolygon({{200, 18}, {208, 18}, {204, 14}}), QPolygon({{200, 24}, {208, 24}, {204, 28}})}},
        {"a tree's branch before a name", {QPolygon({{20, 14}, {20, 26}, {26, 20}})}},
    };
    for (const auto& test : arrows) {
        SCOPED_TRACE(test.name);
        QImage page = dialogRow(wedges(test.shapes));
        ControlMarks::erase(page);
        EXPECT_EQ(page, dialogRow([](QPainter&) {}));
    }

    // Letters narrowing to a point, small and bold, plain and smoothed.
    for (const int size : {9, 11, 15}) {
        for (const bool smooth : {false, true}) {
            SCOPED_TRACE(size);
            const QImage shown = dialogRow([&](QPainter& p) {
                QFont font = p.font();
                font.setPixelSize(size);
                font.setBold(size < 15);
                font.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
                p.setFont(font);
                p.drawText(100, 30, QStringLiteral("v V T A Y 7 ^ w W y"));
            });
            QImage page = shown;
            ControlMarks::erase(page);
            EXPECT_EQ(page, shown);
        }
    }
}

TEST(ControlMarks, PaintsOverAnIconBeforeAButtonsLabelButNoTallLetterOrPictureOutsideAFrame)
{
    // A light theme's button frame from `left` to `right`, broken at its rounded corners, around what `draw` adds.
    const auto inButton = [](const std::function<void(QPainter&)>& draw, int left = 8, int right = 122) {
        return [=](QPainter& p) {
            p.setPen(frameGrey);
            p.drawLine(left + 2, 4, right - 2, 4);
            p.drawLine(left + 2, 42, right - 2, 42);
            p.drawLine(left, 6, left, 40);
            p.drawLine(right, 6, right, 40);
            draw(p);
        };
    };
    const auto document = [](QPainter& p) {
        p.fillRect(18, 13, 15, 17, QColor(120, 120, 120));
        p.fillRect(20, 15, 11, 13, Qt::white);
        p.setPen(Qt::black);
        for (int y = 18; y <= 25; y += 3) p.drawLine(22, y, 29, y);
    };
    const auto cross = [](QPainter& p) {
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(20, 14, 31, 28);
        p.drawLine(31, 14, 20, 28);
    };
    for (const auto& [name, icon] : {std::pair{"a document", std::function<void(QPainter&)>(document)}, std::pair{"a cross", std::function<void(QPainter&)>(cross)}}) {
        SCOPED_TRACE(name);
        QImage page = dialogRow(inButton(icon));
        ControlMarks::erase(page);
        QImage without = dialogRow(inButton([](QPainter&) {}));
        ControlMarks::erase(without);
        EXPECT_EQ(page, without);
    }

    const struct {
        const char* name;
        std::function<void(QPainter&)> draw;
    } kept[] = {
        // A "Q" as tall beside lower-case letters, a letter's width apart.
        {"a word in a field",
         inButton([](QPainter& p) {
             QFont font = p.font();
             font.setPixelSize(19);
             p.setFont(font);
             p.drawText(140, 32, QStringLiteral("Queue"));
         }, 130, 300)},
        {"a picture before a word outside a frame", cross},
    };
    for (const auto& test : kept) {
        SCOPED_TRACE(test.name);
        const QImage shown = dialogRow(test.draw);
        QImage page = shown;
        ControlMarks::erase(page);
        EXPECT_EQ(page, shown);
    }
}

TEST(ControlMarks, BringsAMidGreyFaceToTheGroundAndLeavesAPanelAsItIs)
{
    // A dark theme turned dark on light: a list's header bar or a button of a mid grey, its words darker still.
    const int ground = 225, face = 175;
    const auto withFace = [&](const QRect& area) {
        QImage page(320, 120, QImage::Format_Grayscale8);
        page.fill(QColor(ground, ground, ground));
        QPainter painter(&page);
        painter.fillRect(area, QColor(face, face, face));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(QColor(70, 70, 70));
        painter.drawText(area.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Name Size"));
        return page;
    };
    const auto darkest = [](const QImage& page, const QRect& area) {
        int least = 255;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) least = std::min(least, qGray(page.pixel(x, y)));
        }
        return least;
    };

    // A header bar; a dialog's pane of tabs, which covers more of it than the window's ground along its edges.
    for (const QRect& face : {QRect(10, 10, 300, 20), QRect(6, 6, 308, 108)}) {
        SCOPED_TRACE(face.height());
        QImage page = withFace(face);
        ControlMarks::erase(page);
        // The face's ground at the page's; its letters still the darkest there, further from it than they were.
        EXPECT_NEAR(qGray(page.pixel(face.right() - 4, face.bottom() - 4)), ground, 2);
        EXPECT_LT(darkest(page, face), 110);
    }

    // A panel beside the page, taller than half its width, is no face; nor is the grain of a wallpaper.
    QImage grain(320, 120, QImage::Format_Grayscale8);
    grain.fill(QColor(ground, ground, ground));
    unsigned noise = 7;
    for (int y = 10; y < 40; ++y) {
        for (int x = 10; x < 310; ++x) {
            noise = noise * 1103515245u + 12345u;
            grain.scanLine(y)[x] = uchar(face - 6 + int((noise >> 16) % 13));
        }
    }
    for (const QImage& shown : {withFace(QRect(10, 10, 100, 100)), grain}) {
        QImage after = shown;
        ControlMarks::erase(after);
        EXPECT_EQ(after, shown);
    }
}
