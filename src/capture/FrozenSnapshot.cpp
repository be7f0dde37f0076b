/*
 * Holds the stills together with their displays and cuts selections out of them. The constructor
 * checks the display list and then each image's size, so a crop can map points to pixels with the
 * display's scale alone. A crop finds the still by display id, makes the selection relative to
 * that display's frame, rounds its edges to pixels and copies them out, throwing when nothing
 * usable remains.
 */
#include "capture/FrozenSnapshot.h"

#include "library/VeskError.h"

#include <QSet>

#include <cmath>

namespace vesk {

namespace {

constexpr qint64 maximumPixels = 120'000'000;

long long wholeNumber(double value)
{
    return std::llround(value);
}

} // namespace

void FrozenSnapshot::validate(const QList<FrozenDisplay>& displays)
{
    if (displays.isEmpty()) throw VeskError(QStringLiteral("No display is available to freeze."));
    QSet<quint32> ids;
    for (const FrozenDisplay& display : displays) {
        if (ids.contains(display.id)) throw VeskError(QStringLiteral("The display list changed. Try freezing again."));
        ids.insert(display.id);
    }
    qint64 pixels = 0;
    // Widened to 64 bits because sides may reach 32,000: three displays of 32,000 × 32,000 already
    // add up to 3,072,000,000, beyond a 32-bit int.
    for (const FrozenDisplay& display : displays) pixels += qint64(display.pixelWidth) * display.pixelHeight;
    if (pixels > maximumPixels) {
        throw VeskError(QStringLiteral("These displays exceed the 120-megapixel freeze limit. Reduce their resolution "
                                       "or disconnect a display, then try again."));
    }
}

FrozenSnapshot::FrozenSnapshot(QList<Screen> screens)
    : screens_(std::move(screens))
{
    QList<FrozenDisplay> displays;
    for (const Screen& screen : screens_) displays.append(screen.display);
    validate(displays);
    for (const Screen& screen : screens_) {
        // crop bounds its pixels by the image but scales by the display, so the two sizes must
        // agree.
        if (screen.image.width() != screen.display.pixelWidth || screen.image.height() != screen.display.pixelHeight) {
            throw VeskError(QStringLiteral("A display changed resolution while freezing. Try again."));
        }
    }
}

QImage FrozenSnapshot::crop(const FrozenSelection& selection) const
{
    const Screen* screen = nullptr;
    for (const Screen& candidate : screens_) {
        if (candidate.display.id == selection.displayID) {
            screen = &candidate;
            break;
        }
    }
    if (!screen) throw VeskError(QStringLiteral("The selected display was not frozen. Try again."));

    const QRectF& r = selection.rect;
    const QRectF& frame = screen->display.frame;
    const bool finite = std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right())
                        && std::isfinite(r.bottom());
    if (!finite || !(r.width() > 0) || !(r.height() > 0) || r.left() < frame.left() || r.top() < frame.top()
        || r.right() > frame.right() || r.bottom() > frame.bottom()) {
        throw VeskError(QStringLiteral("Select an area entirely inside one frozen display."));
    }

    const double scale = screen->display.scale;
    // Each edge is rounded by itself, so adjoining selections share an edge without gap or
    // overlap. At scale 1.5 with the frame at 100, 101 to 103 gives 1.5 and 4.5, so pixels 2 to 5.
    const long long left = wholeNumber(scale * (r.left() - frame.left()));
    const long long top = wholeNumber(scale * (r.top() - frame.top()));
    const long long right = wholeNumber(scale * (r.right() - frame.left()));
    const long long bottom = wholeNumber(scale * (r.bottom() - frame.top()));
    const QImage& image = screen->image;
    // Both edges can round to the same pixel: at scale 1, offsets 10.1 and 10.3 both give 10, and
    // the cut stays null for the check below.
    const bool inside = right - left >= 1 && bottom - top >= 1 && left >= 0 && top >= 0 && right <= image.width()
                        && bottom <= image.height();
    QImage cut;
    if (inside) {
        cut = image.copy(QRect(int(left), int(top), int(right - left), int(bottom - top)));
    }
    if (cut.isNull()) {
        throw VeskError(QStringLiteral("The selected area is too small. Select at least one display pixel."));
    }
    return cut;
}

} // namespace vesk
