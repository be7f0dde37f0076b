// The rings of clicks drawn on recorded pictures, taken in time or late.
#include "platform/screen/ClickRings.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vesk;

namespace {

// Whether a picture taken at `time` shows a ring around `centre` (in picture pixels): the light ring lies 10 to
// 24 pixels from its centre.
bool ringShown(ClickRings& rings, double time, QPoint origin, QPoint centre)
{
    QImage picture(200, 160, QImage::Format_RGB32);
    picture.fill(Qt::black);
    rings.draw(picture, origin, time);
    for (int dx = 8; dx <= 26; ++dx) {
        if (qGray(picture.pixel(centre.x() + dx, centre.y())) > 20) return true;
    }
    return false;
}

} // namespace

TEST(ClickRings, ARingLastsItsTimeFromTheFirstPictureAtOrAfterTheClick)
{
    struct Picture {
        double time;
        bool ring;
    };
    struct Case {
        const char* name;
        std::vector<Picture> pictures;
    };
    // A click at 1.0 s.
    const Case cases[] = {
        {"pictures in time", {{0.9, false}, {1.0, true}, {1.2, true}, {1.3, true}, {1.45, false}, {2.0, false}}},
        // Pictures stalled for a second: the click is not lost, its ring starts with the next picture.
        {"pictures late", {{0.95, false}, {2.0, true}, {2.2, true}, {2.3, true}, {2.45, false}}},
    };
    for (const Case& c : cases) {
        ClickRings rings;
        rings.add({1.0, QPointF(70, 50), 0});
        for (const Picture& p : c.pictures) {
            // A picture of an area whose top-left corner is at (20, 10) on the screen.
            EXPECT_EQ(ringShown(rings, p.time, QPoint(20, 10), QPoint(50, 40)), p.ring) << c.name << " at " << p.time;
        }
    }
}

TEST(ClickRings, EachClickHasItsOwnRing)
{
    ClickRings rings;
    rings.add({1.0, QPointF(40, 40), 0});
    rings.add({1.3, QPointF(140, 100), 1});
    EXPECT_TRUE(ringShown(rings, 1.0, {}, QPoint(40, 40)));
    EXPECT_FALSE(ringShown(rings, 1.0, {}, QPoint(140, 100)));
    EXPECT_TRUE(ringShown(rings, 1.35, {}, QPoint(40, 40)));
    EXPECT_TRUE(ringShown(rings, 1.35, {}, QPoint(140, 100)));
    EXPECT_FALSE(ringShown(rings, 1.5, {}, QPoint(40, 40)));
    EXPECT_TRUE(ringShown(rings, 1.5, {}, QPoint(140, 100)));
}
