/*
 * Computes the grid's geometry from a width, a card height and a card count, without touching a
 * widget. The constructor clamps its input and fixes the columns; the other methods derive rows,
 * rectangles and index ranges from that.
 */
#include "windows/CaptureGridLayout.h"

#include <algorithm>

namespace vesk {

CaptureGridLayout::CaptureGridLayout(int width, int cardHeight, int count)
    : width_(std::max(0, width))
    , cardHeight_(std::max(1, cardHeight))
    , count_(std::max(0, count))
{
    // Adding one spacing to the width offsets the gap the last column lacks: width 1000 gives 1020
    // / 240 = 4 columns of 235. Width 450 gives one column, capped at 400 and starting at 25.
    columns_ = std::max(1, (width_ + columnSpacing) / (minimumColumnWidth + columnSpacing));
    // A narrow window still shows one column, at the width there is.
    columnWidth_ = std::min(maximumColumnWidth, std::max(1, (width_ - columnSpacing * (columns_ - 1)) / columns_));
    const int used = columns_ * columnWidth_ + columnSpacing * (columns_ - 1);
    left_ = std::max(0, (width_ - used) / 2);
}

int CaptureGridLayout::rows() const
{
    return (count_ + columns_ - 1) / columns_;
}

int CaptureGridLayout::height() const
{
    const int rowCount = rows();
    return rowCount == 0 ? 0 : rowCount * cardHeight_ + (rowCount - 1) * rowSpacing;
}

QRect CaptureGridLayout::cardRect(int index) const
{
    const int row = index / columns_;
    const int column = index % columns_;
    return QRect(left_ + column * (columnWidth_ + columnSpacing), row * (cardHeight_ + rowSpacing), columnWidth_,
                 cardHeight_);
}

CaptureGridLayout::Range CaptureGridLayout::visible(int top, int bottom) const
{
    if (count_ == 0 || bottom < top) return {};
    const int pitch = cardHeight_ + rowSpacing;
    const int firstRow = std::max(0, top / pitch - 1);
    const int lastRow = std::min(rows() - 1, std::max(0, bottom) / pitch + 1);
    if (firstRow > lastRow) return {};
    return {firstRow * columns_, std::min(count_, (lastRow + 1) * columns_)};
}

} // namespace vesk
