/*
 * Draws test pages straight into 32-bit images and compares images by pixel. The drawing functions
 * take their randomness from generators with given seeds, so equal arguments give equal pictures
 * and a failing test can be repeated. That also means that adding, removing or reordering a random
 * draw changes what is drawn after it.
 */
#include "support/ScrollingDocument.h"

#include <QColorSpace>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace vesk::test {

QImage scrollingDocument(QSize size, quint32 seed)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QRandomGenerator random(seed);
    QPainter painter(&page);
    // Lines of "words": blocks of one grey per line, with gaps of varying width.
    for (int y = random.bounded(4, 12); y < size.height(); y += 14 + random.bounded(17)) {
        const int lineHeight = 6 + random.bounded(6);
        // Multiplying by 0x010101 copies one level into red, green and blue: 0x64 becomes
        // 0x646464.
        const QColor ink = QColor::fromRgb(QRgb(0xff000000 | (random.bounded(20, 140) * 0x010101)));
        int x = random.bounded(4, 20);
        while (x < size.width()) {
            const int word = 6 + random.bounded(50);
            painter.fillRect(x, y, std::min(word, size.width() - x), lineHeight, ink);
            x += word + 4 + random.bounded(10);
            // About one word in eight is followed by a wider gap, which keeps the lines from
            // looking alike.
            if (random.bounded(8) == 0) x += random.bounded(80);
        }
    }
    // "Pictures" over the text.
    const qint64 pictures = qint64(size.width()) * size.height() / 40000 + 1;
    // The number grows with the area: a page of 400 × 1000 gets 400000 / 40000 + 1 = 11 pictures,
    // and even a tiny one gets one.
    for (qint64 i = 0; i < pictures; ++i) {
        const QRect rect(random.bounded(std::max(size.width(), 1)), random.bounded(std::max(size.height(), 1)),
                         20 + random.bounded(180), 20 + random.bounded(180));
        painter.fillRect(rect, QColor::fromRgb(QRgb(0xff000000 | random.bounded(0x1000000))));
    }
    return page;
}

QImage textLines(int width, const QStringList& lines, int lineHeight)
{
    QImage page(width, int(lines.size()) * lineHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    // A glyph is 5 × 7 dots of 2 × 2 pixels, 12 pixels apart, its dots drawn from the character's code.
    constexpr int dot = 2;
    constexpr int advance = 12;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const QString& text = lines[line];
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isSpace()) continue;
            // The character's code is the seed, so a character looks the same wherever it stands.
            // Setting the lowest bit gives each glyph at least its top left dot, so none is blank.
            quint64 bits = QRandomGenerator(text[i].unicode()).generate64() | 1;
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column, bits >>= 1) {
                    const int x = 6 + int(i) * advance + column * dot;
                    // Rows have no bounds check like the one for columns, so lineHeight must be at
                    // least 17: the glyph starts 3 pixels down and is 7 × 2 = 14 high.
                    const int y = int(line) * lineHeight + 3 + row * dot;
                    // The shift is in the loop's header, so skipping a dot here still moves on to
                    // the next bit.
                    if (!(bits & 1) || x + dot > width) continue;
                    for (int dy = 0; dy < dot; ++dy) {
                        auto* pixels = reinterpret_cast<QRgb*>(page.scanLine(y + dy));
                        for (int dx = 0; dx < dot; ++dx) pixels[x + dx] = qRgb(0, 0, 0);
                    }
                }
            }
        }
    }
    return page;
}

QImage transposed(const QImage& image)
{
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage result(source.height(), source.width(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        // The pixel at (x, y) goes to (y, x), so a 300 × 200 image becomes 200 × 300.
        for (int x = 0; x < source.width(); ++x) reinterpret_cast<QRgb*>(result.scanLine(x))[y] = row[x];
    }
    return result;
}

QImage scrollingNoise(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) row[x] = 0xff000000 | random.bounded(0x1000000);
    }
    return image;
}

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return false;
    // Premultiplying makes fully transparent pixels equal whatever colour they carry. Clearing the
    // colour space drops only the label and converts no value, so the stored numbers are what is
    // compared.
    const auto plain = [](const QImage& image) {
        QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        converted.setColorSpace(QColorSpace());
        return converted;
    };
    return plain(a) == plain(b);
}

} // namespace vesk::test
