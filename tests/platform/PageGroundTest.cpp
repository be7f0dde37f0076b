#include "platform/recognition/PageGround.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <tuple>

using namespace vesk;

namespace {

// A white page with a light gutter and a panel of `panelGrey` on its left, dark words on each.
QImage editor(int panelGrey)
{
    QImage page(400, 200, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(0, 0, 100, 200), QColor(panelGrey, panelGrey, panelGrey));
    painter.fillRect(QRect(100, 0, 30, 200), QColor(240, 240, 240));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    for (int row = 0; row < 5; ++row) {
        painter.drawText(10, 30 + 30 * row, QStringLiteral("parser.h"));
        painter.drawText(140, 30 + 30 * row, QStringLiteral("return parser.count();"));
    }
    return page;
}

} // namespace

TEST(PageGround, LiftsAMidGreyPanelToAGroundTheThresholdKeepsWithItsTextStillDark)
{
    QImage page = editor(207);
    const QImage before = page;
    PageGround::liftGreyGrounds(page);
    // The panel is light enough to be ground, and still a panel of its own beside the gutter and the page.
    EXPECT_EQ(page.pixelColor(5, 190), QColor(226, 226, 226));
    EXPECT_EQ(page.pixelColor(110, 190), QColor(240, 240, 240));
    EXPECT_EQ(page.pixelColor(300, 190), QColor(Qt::white));
    // The panel's words keep their contrast; those of the page are untouched.
    EXPECT_LT(PageGround::darkest(page, QRect(0, 0, 100, 200)), 100);
    EXPECT_EQ(page.copy(100, 0, 300, 200), before.copy(100, 0, 300, 200));
}

TEST(PageGround, LeavesGroundsTheThresholdAlreadyKeepsOrHasNoLighterGroundBeside)
{
    struct Case {
        const char* what;
        QImage page;
    };
    QImage allGrey(300, 100, QImage::Format_Grayscale8);
    allGrey.fill(QColor(200, 200, 200));
    QPainter(&allGrey).drawText(10, 50, QStringLiteral("a page all of one grey"));
    QImage smallBox(400, 200, QImage::Format_Grayscale8);
    smallBox.fill(Qt::white);
    QPainter(&smallBox).fillRect(QRect(10, 10, 30, 12), QColor(200, 200, 200));
    const Case cases[] = {
        {"a light grey panel", editor(236)},
        {"a page all of one mid grey", allGrey},
        {"a grey box too small to be a panel", smallBox},
    };
    for (const Case& c : cases) {
        QImage page = c.page;
        PageGround::liftGreyGrounds(page);
        EXPECT_EQ(page, c.page) << c.what;
    }
}

TEST(PageGround, TextGreyKeepsWhiteWordsOnAnAccentSelectionFarLighterThanTheSelection)
{
    // A list with its first row selected in the desktop's accent colour, white words on it, on a dark window
    // and on a light one.
    for (const auto& [window, accent, words] : {std::tuple{QColor(0x2d, 0x2d, 0x2d), QColor(0x2f, 0x65, 0xca), QColor(0xdc, 0xdc, 0xdc)},
                                                std::tuple{QColor(Qt::white), QColor(0x30, 0x8c, 0xc6), QColor(Qt::black)}}) {
        SCOPED_TRACE(window.name().toStdString());
        QImage picture(300, 120, QImage::Format_RGB32);
        picture.fill(window);
        QPainter painter(&picture);
        const QRect selected(10, 10, 200, 26);
        painter.fillRect(selected, accent);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(selected.adjusted(6, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Inbox"));
        painter.setPen(words);
        painter.drawText(16, 70, QStringLiteral("Drafts"));
        painter.end();

        const QImage grey = PageGround::textGrey(picture);
        // The selection is a dark ground, to be turned as any is, and its words stand far from it.
        const int ground = qGray(grey.pixel(selected.right() - 4, selected.bottom() - 4));
        EXPECT_LT(ground, 128);
        int lightest = 0;
        for (int y = selected.top(); y <= selected.bottom(); ++y) {
            for (int x = selected.left(); x <= selected.right(); ++x) lightest = std::max(lightest, qGray(grey.pixel(x, y)));
        }
        EXPECT_GE(lightest - ground, 120);
    }
}
