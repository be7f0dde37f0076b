#pragma once

#include <QImage>

namespace vesk {

// The ground a picture of text is drawn on, in an 8-bit grey picture, and the grey picture to read text from.
class PageGround {
public:
    // The picture in grey, each pixel as far from the page's ground as its most telling colour channel: the
    // darkest channel on a light ground, the lightest on a dark one. Coloured text (a terminal's cyan or green
    // names, a link) keeps the contrast it has on screen, which its brightness alone loses: bright cyan on white
    // is as light as the engine's ground. A grey picture is returned as it is.
    static QImage textGrey(const QImage& picture);
    // The most common grey of the picture: its background as a rule.
    static int grey(const QImage& page);
    // The most common grey along the picture's edges, a few pixels deep: the ground of the window or terminal
    // it shows, also where a band of another ground (a selection, highlighted lines) covers most of it.
    static int atEdges(const QImage& page);
};

} // namespace vesk
