#pragma once

#include "platform/recognition/LeptonicaDestroy.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

namespace vesk {

// The ground a picture of text is drawn on, in an 8-bit grey picture, and the grey picture to read text from.
class PageGround {
public:
    // The picture in grey, each pixel as far from the ground it stands on as its most telling colour channel:
    // the darkest channel on a light ground, the lightest on a dark one, judged ground by ground (a light window
    // in a dark frame, a dark panel beside a light page). Coloured text (a terminal's cyan or green
    // names, a link) keeps the contrast it has on screen, which its brightness alone loses: bright cyan on white
    // is as light as the engine's ground. A ground of a bright colour behind darker words (a yellow highlight)
    // keeps its brightness, so that the words on it stay apart from it; behind lighter words (a selection in the
    // desktop's accent colour) it keeps the darker of its brightness and its telling channel, to be turned as a
    // dark ground. A grey picture is returned as it is.
    static QImage textGrey(const QImage& picture);
    // The pixels of the grey picture darker than `bound` (`dark`) or not, as a mask; none when it cannot be made.
    static PixPointer shade(const QImage& grey, int bound, bool dark);
    // Whether a piece of one shade, `width` x `height` pixels with `pixels` of its own, is a ground behind text
    // (a band, a selection, a highlight), not letters joined by an underline or a line struck through them.
    static bool ground(int width, int height, qint64 pixels);
    // Each connected piece of `mask` that is a ground, with the place of its box in the mask.
    static void forEachGround(Pix* mask, const std::function<void(Pix* piece, int left, int top)>& visit);
    // The most common grey of the picture: its background as a rule.
    static int grey(const QImage& page);
    // The most common grey along the picture's edges, a few pixels deep: the ground of the window or terminal
    // it shows, also where a band of another ground (a selection, highlighted lines) covers most of it.
    static int atEdges(const QImage& page);
    // The darkest grey within `area`.
    static int darkest(const QImage& page, const QRect& area);
    // The most common grey of the pixels just around `area`, `depth` deep: the ground it stands on, also on a
    // panel of another shade than the page.
    static int around(const QImage& page, const QRect& area, int depth = 2);
    // Lifts each ground of a mid grey beside a light one (a dark side panel once turned, beside a light page),
    // with the text it closes in, to a grey the engine takes for ground. The engine sets one threshold for the
    // whole page and may set it between the panel and the page, taking the panel for ink with all its text;
    // lifted no further, the panel keeps its edge, which parts its lines from those beside it.
    static void liftGreyGrounds(QImage& page);
    // Brings the ground `piece`, of `grey` at `at` of the page, with what it closes in (its holes found
    // `connectivity`-connected: its letters) to the grey `to`, scaling every pixel by one factor so that its
    // letters keep their contrast against it.
    static void liftGround(QImage& page, Pix* piece, const QPoint& at, int grey, int to, int connectivity);
    // Paints each area with the ground around it, each found before any is painted: on a panel of another shade
    // than the page's, the page's grey would leave a box with hard edges, read as a frame or "|".
    static void fillWithGround(QImage& page, const QList<QRect>& areas);
};

} // namespace vesk
