// Text detection: the tiles a reader is given, what of its observations becomes lines, and real text read
// by the platform's recogniser.
#include "editor/tools/LocalHighlightDetector.h"
#include "platform/recognition/TextObservationReader.h"
#include "library/CancellationError.h"
#include "support/AwaitTask.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

TextObservation observed(QString text, double confidence, QList<std::optional<QRectF>> words = {})
{
    return TextObservation{QRectF(0.1, 0.8, 0.5, 0.1), std::move(text), confidence, std::move(words)};
}

QImage blankPage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Lines of dark text on white, each starting at x = 40.
QImage printedPage(QSize size, const QStringList& lines)
{
    QImage image = blankPage(size.width(), size.height());
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) painter.drawText(40, 60 + 60 * i, lines[i]);
    return image;
}

} // namespace

TEST(LocalHighlightDetector, KeepsConfidentObservationsWithTheirWordsAndDirection)
{
    const std::atomic<bool> running{false};
    const LocalHighlightDetector detector([](const QImage&, const std::atomic<bool>&) {
        return QList<TextObservation>{
            observed(QStringLiteral("too unsure"), 0.3),
            observed(QStringLiteral("שלום עולם"), 0.35, {QRectF(0.1, 0.8, 0.2, 0.1), std::nullopt}),
            observed(QStringLiteral("1234 5678"), 0.9, {std::nullopt, std::nullopt}),
        };
    });
    const HighlightMap map = detector.run(blankPage(1000, 500), running);
    EXPECT_EQ(map.size, QSizeF(1000, 500));
    EXPECT_FALSE(map.limited);
    // Both kept lines share a box, in opposite directions: never merged.
    ASSERT_EQ(map.lines.size(), 2);
    const auto rightToLeft = std::find_if(map.lines.begin(), map.lines.end(), [](const HighlightLine& line) { return line.rightToLeft; });
    ASSERT_NE(rightToLeft, map.lines.end());
    EXPECT_EQ(rightToLeft->words, QList<QRectF>{QRectF(100, 50, 200, 50)});
    const auto numbers = std::find_if(map.lines.begin(), map.lines.end(), [](const HighlightLine& line) { return !line.rightToLeft; });
    // No word has a box: the line's box is its one word.
    EXPECT_EQ(numbers->words, QList<QRectF>{numbers->rect});
}

TEST(LocalHighlightDetector, ReadsTallImagesTileByTileUpToItsLimits)
{
    const std::atomic<bool> running{false};
    int reads = 0;
    const LocalHighlightDetector counting([&reads](const QImage&, const std::atomic<bool>&) {
        ++reads;
        return QList<TextObservation>{};
    });
    EXPECT_FALSE(counting.run(blankPage(2000, 20000), running).limited);
    EXPECT_EQ(reads, 8);

    // 1,700 lines a tile: the 8,000th arrives in the fifth tile, so the sixth is never read.
    reads = 0;
    const LocalHighlightDetector crowded([&reads](const QImage&, const std::atomic<bool>&) {
        ++reads;
        return QList<TextObservation>(1700, TextObservation{QRectF(0.1, 0.5, 0.002, 0.002), QStringLiteral("line"), 1, {}});
    });
    EXPECT_TRUE(crowded.run(blankPage(2000, 20000), running).limited);
    EXPECT_EQ(reads, 5);
}

TEST(LocalHighlightDetector, FindsPrintedLinesWithWordsInsideTheirInk)
{
    const QImage page = printedPage({900, 200}, {QStringLiteral("Highlight this first line"), QStringLiteral("and this second one")});
    const HighlightMap map = test::awaitTask(LocalHighlightDetector().detect(HighlightSource{page, {}}, std::make_shared<std::atomic<bool>>(false)));
    ASSERT_EQ(map.lines.size(), 2);
    EXPECT_EQ(map.lines[0].words.size(), 4);
    EXPECT_EQ(map.lines[1].words.size(), 4);
    for (const HighlightLine& line : map.lines) {
        EXPECT_FALSE(line.rightToLeft);
        // Tightened to the glyphs, which start at x = 40.
        EXPECT_NEAR(line.rect.left(), 40, 4);
        for (const QRectF& word : line.words) EXPECT_TRUE(line.rect.adjusted(-2, -2, 2, 2).contains(word)) << word.x() << "," << word.y();
    }
    EXPECT_LT(map.lines[0].rect.bottom(), map.lines[1].rect.top());
}

TEST(LocalHighlightDetector, StopsWhenCancelled)
{
    const QImage page = printedPage({900, 200}, {QStringLiteral("Never read")});
    EXPECT_THROW(test::awaitTask(LocalHighlightDetector().detect(HighlightSource{page, {}}, std::make_shared<std::atomic<bool>>(true))),
                 CancellationError);
    // A recognition asked to stop while it runs ends with what it has.
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(TextObservationReader::read(page, stop).isEmpty());
}
