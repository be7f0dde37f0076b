#pragma once

#include <QRect>

namespace vesk {

// Where the capture grid puts its cards: as many columns as fit at 220 points or more, none wider than
// 400, 20 points apart, the row centred; rows of equal height 22 points apart. All positions are relative
// to the grid's own top-left corner.
class CaptureGridLayout {
public:
    static constexpr int minimumColumnWidth = 220;
    static constexpr int maximumColumnWidth = 400;
    static constexpr int columnSpacing = 20;
    static constexpr int rowSpacing = 22;

    CaptureGridLayout(int width, int cardHeight, int count);

    int columns() const { return columns_; }
    int columnWidth() const { return columnWidth_; }
    int rows() const;
    int height() const;
    QRect cardRect(int index) const;

    // The cards whose rows meet the band from `top` to `bottom`, widened by one row on either side so a
    // card exists before it scrolls into view: indices [first, last). Empty when nothing is there.
    struct Range {
        int first = 0;
        int last = 0;
        bool contains(int index) const { return index >= first && index < last; }
    };
    Range visible(int top, int bottom) const;

private:
    int width_;
    int cardHeight_;
    int count_;
    int columns_;
    int columnWidth_;
    int left_;
};

} // namespace vesk
