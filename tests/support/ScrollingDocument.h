#pragma once

#include <QImage>
#include <QSize>
#include <QStringList>

namespace vesk::test {

// A long page of the given size drawn from the seed: lines of word-like blocks in greys and scattered
// coloured pictures on white, with no repeating pattern, so that every stretch of it can be told apart.
QImage scrollingDocument(QSize size, quint32 seed);
// Lines of text in a made-up pixel font, black on white, one line every `lineHeight` pixels from the top:
// each character has a pattern of its own, so lines that differ in one digit differ in one glyph, and equal
// lines are equal pixel for pixel. Blank lines stay white.
QImage textLines(int width, const QStringList& lines, int lineHeight = 20);
// The image mirrored on its diagonal: its rows become columns, for the same content read across.
QImage transposed(const QImage& image);
// Pixels of random colours: matches itself at one offset only, and nothing else at all.
QImage scrollingNoise(QSize size, quint32 seed);
// Whether the two pictures hold the same colours pixel for pixel, whatever their formats and colour spaces.
bool samePixels(const QImage& a, const QImage& b);

} // namespace vesk::test
