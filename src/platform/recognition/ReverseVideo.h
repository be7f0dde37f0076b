#pragma once

#include <QImage>

namespace vesk {

// Light text on a dark ground (a terminal's reverse video or selection, a status bar, a menu's chosen item, a
// dark window) is lost to the engine's layout analysis, which takes a dark area for a picture and reads none
// of it, and can throw off the reading of the whole page. This turns such areas, and a page that is dark as a
// whole, into dark text on light, in place, so that they read as the rest of the page.
class ReverseVideo {
public:
    // `page` is an 8-bit grey picture.
    static void toDarkOnLight(QImage& page);
};

} // namespace vesk
