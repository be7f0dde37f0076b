/*
 * Presses are queued under the lock; drawing starts the clock of each ring on the first picture
 * that shows it, drops rings that have run out, and copies the rest so that the painting holds up
 * no thread adding a press.
 */
#include "platform/screen/ClickRings.h"

#include <QPainter>

#include <vector>

namespace vesk {

void ClickRings::add(const PointerPress& press)
{
    std::lock_guard guard(lock_);
    rings_.push_back({press, std::nullopt});
}

void ClickRings::draw(QImage& picture, QPoint origin, double hostSeconds)
{
    std::vector<std::pair<QPointF, double>> shown; // centre and age, 0 to 1
    {
        std::lock_guard guard(lock_);
        for (Ring& ring : rings_) {
            if (ring.press.time > hostSeconds) continue;
            if (!ring.firstShown) ring.firstShown = hostSeconds;
        }
        // Only the front is tested, so an expired ring behind one not yet shown stays queued; the
        // age test below keeps it off the picture.
        while (!rings_.empty() && rings_.front().firstShown && hostSeconds - *rings_.front().firstShown > seconds) {
            rings_.pop_front();
        }
        for (const Ring& ring : rings_) {
            if (!ring.firstShown) continue;
            const double age = (hostSeconds - *ring.firstShown) / seconds;
            if (age <= 1) shown.emplace_back(ring.press.position, age);
        }
    }
    if (shown.empty()) return;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [position, age] : shown) {
        // A ring that widens and fades out.
        const double radius = 10 + 14 * age;
        // Halfway, at age 0.5, the radius is 17, the white's alpha 115 and the dark edge's 57.
        QColor colour(255, 255, 255, int(230 * (1 - age)));
        painter.setPen(QPen(QColor(0, 0, 0, colour.alpha() / 2), 5));
        painter.drawEllipse(position - QPointF(origin), radius, radius);
        painter.setPen(QPen(colour, 3));
        painter.drawEllipse(position - QPointF(origin), radius, radius);
    }
}

} // namespace vesk
