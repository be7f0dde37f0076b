#pragma once

#include <QImage>
#include <QSize>

namespace vesk::test {

// A long page of the given size drawn from the seed: lines of word-like blocks in greys and scattered
// coloured pictures on white, with no repeating pattern, so that every stretch of it can be told apart.
QImage scrollingDocument(QSize size, quint32 seed);
// Pixels of random colours: matches itself at one offset only, and nothing else at all.
QImage scrollingNoise(QSize size, quint32 seed);
// Whether the two pictures hold the same colours pixel for pixel, whatever their formats and colour spaces.
bool samePixels(const QImage& a, const QImage& b);

} // namespace vesk::test
