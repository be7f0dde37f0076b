/*
 * Checks how monitors' pixel rectangles become display frames in points, and how points on a
 * display map back to root pixels. The arranged() helper hands each test's scales to
 * ScreenDisplay::arrange as a lookup by monitor name.
 */
#include "platform/screen/ScreenDisplay.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

QList<ScreenDisplay> arranged(const QList<ScreenMonitor>& monitors, const QStringList& order,
                              const QHash<QString, double>& scales)
{
    // A name without an entry gets scale 1.0, so a test lists only its scaled monitors.
    return ScreenDisplay::arrange(monitors, order, [&](const QString& name) { return scales.value(name, 1.0); });
}

} // namespace

TEST(ScreenDisplay, ArrangesInScreenOrderFromTheFirstDisplaysCorner)
{
    const QList<ScreenMonitor> monitors = {
        {10, QStringLiteral("Left"), QRect(0, 0, 1920, 1080), false},
        {11, QStringLiteral("Main"), QRect(1920, 0, 3840, 2160), true},
        {12, QStringLiteral("Spare"), QRect(5760, 0, 800, 600), false},
    };
    const auto displays = arranged(monitors, {QStringLiteral("Main"), QStringLiteral("Left")},
                                   {{QStringLiteral("Main"), 2.0}});
    ASSERT_EQ(displays.size(), 3);
    EXPECT_EQ(displays[0].name, QStringLiteral("Main"));
    EXPECT_EQ(displays[0].frame, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(displays[0].scale, 2.0);
    EXPECT_EQ(displays[1].frame, QRectF(-1920, 0, 1920, 1080));
    EXPECT_EQ(displays[2].name, QStringLiteral("Spare"));  // no screen: after the listed ones
    // Spare starts 5760 - 1920 = 3840 pixels right of Main's corner; at its own scale of 1.0 that
    // is 3840 points, which leaves a gap after Main's right edge at 1920.
    EXPECT_EQ(displays[2].frame.left(), 3840);

    // Mixed scales never make displays overlap in points.
    for (const auto& a : displays) {
        for (const auto& b : displays) {
            if (a.id != b.id) {
                EXPECT_FALSE(a.frame.intersects(b.frame)) << a.name.toStdString() << b.name.toStdString();
            }
        }
    }
    EXPECT_TRUE(arranged({}, {}, {}).isEmpty());
}

TEST(ScreenDisplay, MapsGlobalPointsToRootPixels)
{
    const auto displays = arranged({{1, QStringLiteral("A"), QRect(1000, 200, 400, 200), true}}, {}, {{QStringLiteral("A"), 2.0}});
    const ScreenDisplay& d = displays.first();
    EXPECT_EQ(d.frame, QRectF(0, 0, 200, 100));
    // 1000 + 10.25 * 2 = 1020.5, and the half pixel rounds up to 1021.
    EXPECT_EQ(d.nativePoint(QPointF(10.25, 0)), QPoint(1021, 200));
    // The corner rounds the same way, while the size doubles exactly to 200 by 100.
    EXPECT_EQ(d.nativeRectOf(QRectF(10.25, 0, 100, 50)), QRect(1021, 200, 200, 100));
}
