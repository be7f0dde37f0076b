/*
 * Checks what a capture target or request refuses, and with which sentence. Targets sit on two
 * adjoining displays of different scale. Validation throws on refusal, and test::errorSentence
 * turns the outcome into text that the tables compare, an empty sentence standing for acceptance.
 * Validating a target takes the current layout and window list, so it finds what has changed since
 * the choice. Validating a request takes neither and judges the request by its own delay, kind and
 * geometry.
 */
#include "capture/allinone/UnifiedCaptureRequest.h"
#include "capture/allinone/UnifiedCaptureScope.h"
#include "support/ErrorSentence.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;

namespace {

// The displays meet at x = 1280, so an area from 1200 that is 200 wide ends at 1400 and crosses
// the border. The scales differ because limits counted in pixels depend on them: half a point is
// one pixel here and half a pixel on the other display.
const FrozenDisplay retina(1, QRectF(0, 0, 1280, 800), 2);
const FrozenDisplay side(2, QRectF(1280, 0, 1920, 1080), 1);
// The title comes before the program's name, so this is a window titled Shopping that belongs to
// Notes.
const UnifiedCaptureWindow notes{7, 4242, QRectF(100, 100, 600, 400), QStringLiteral("Shopping"), QStringLiteral("Notes")};

// Each kind of target has its own sentence, so a match also shows which kind of check refused it.
const QString areaChanged = QStringLiteral("That area or display changed. Select the area again.");
const QString displayChanged = QStringLiteral("That display changed. Choose it again.");
const QString windowGone = QStringLiteral("That window is no longer available. Choose another window.");

// The request is validated inside the lambda, so a throw becomes its sentence. The tables write
// acceptance as {}, a null QString, which compares equal to an empty one.
QString requestSentence(UnifiedCaptureKind kind, const UnifiedCaptureTarget& target, UnifiedCaptureOptions options = {})
{
    return test::errorSentence([&] { UnifiedCaptureRequest{kind, target, options}.validate(); });
}

} // namespace

// A raw value outside the range gives nullopt instead of an enumerator that does not exist. The
// ranges differ: 3 is already too high for a scope, while 4 is tested as too high for a kind.
TEST(UnifiedCaptureKinds, RawValuesAndTitles)
{
    EXPECT_EQ(unifiedCaptureKindFromRaw(2), UnifiedCaptureKind::text);
    EXPECT_EQ(unifiedCaptureKindFromRaw(4), std::nullopt);
    EXPECT_EQ(unifiedCaptureKindFromRaw(-1), std::nullopt);
    EXPECT_EQ(unifiedCaptureKindTitle(UnifiedCaptureKind::text), QStringLiteral("Text / QR"));
    EXPECT_EQ(unifiedCaptureKindConfirmTitle(UnifiedCaptureKind::scrolling), QStringLiteral("Start scrolling"));
    EXPECT_EQ(unifiedCaptureScopeFromRaw(2), UnifiedCaptureScope::display);
    EXPECT_EQ(unifiedCaptureScopeFromRaw(3), std::nullopt);
    EXPECT_EQ(unifiedCaptureScopeTitle(UnifiedCaptureScope::window), QStringLiteral("Window"));
}

TEST(UnifiedCaptureTargets, ValidateAgainstTheLayoutAndWindowList)
{
    const QList<FrozenDisplay> layout{retina, side};
    // Ordering comparisons with NaN are false, so a bounds check written as "refuse if less or
    // greater" would let it through. The row using it needs an explicit refusal.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The windows member is the list at the time of validation, not at the time of the choice. It
    // stays empty for areas and displays, which are judged by the layout.
    struct Case {
        const char* name;
        UnifiedCaptureTarget target;
        QList<UnifiedCaptureWindow> windows;
        QString sentence;
    };
    // The next three copies keep the id and change one property each, so the rows tell apart what
    // identifies a window (id and process) from what may change (its frame, as long as it is not
    // empty).
    UnifiedCaptureWindow empty = notes;
    empty.frame = QRectF(100, 100, 0, 0);
    UnifiedCaptureWindow otherProcess = notes;
    otherProcess.processID = 999;
    UnifiedCaptureWindow moved = notes;
    moved.frame = QRectF(300, 300, 50, 50);
    // The area rows turn on pixels at scale 2: 0.4 points is 0.8 pixels and is refused, 0.5 points
    // is exactly one pixel and passes. The area covering all of 1280 × 800 shows that the far
    // edges still belong to the display. An empty entry does not end the window search, since a
    // later entry with the same id and process is accepted.
    const Case cases[] = {
        {"area on its display", UnifiedCaptureTarget::area(retina, QRectF(10, 10, 100, 100)), {}, {}},
        {"area on the display's edges", UnifiedCaptureTarget::area(retina, QRectF(0, 0, 1280, 800)), {}, {}},
        {"area across two displays", UnifiedCaptureTarget::area(retina, QRectF(1200, 10, 200, 100)), {}, areaChanged},
        {"area of a display not in the layout", UnifiedCaptureTarget::area(FrozenDisplay(3, QRectF(0, 0, 1280, 800), 2), QRectF(10, 10, 100, 100)), {}, areaChanged},
        {"area not finite", UnifiedCaptureTarget::area(retina, QRectF(nan, 10, 100, 100)), {}, areaChanged},
        {"area under a pixel", UnifiedCaptureTarget::area(retina, QRectF(10, 10, 0.4, 100)), {}, areaChanged},
        {"area of half a point at scale 2", UnifiedCaptureTarget::area(retina, QRectF(10, 10, 0.5, 100)), {}, {}},
        {"display in the layout", UnifiedCaptureTarget::display(side), {}, {}},
        {"display that changed its scale", UnifiedCaptureTarget::display(FrozenDisplay(1, retina.frame, 1)), {}, displayChanged},
        {"window listed", UnifiedCaptureTarget::window(notes), {notes}, {}},
        {"window listed with another frame", UnifiedCaptureTarget::window(notes), {moved}, {}},
        {"window id reused by another process", UnifiedCaptureTarget::window(notes), {otherProcess}, windowGone},
        {"window listed only empty", UnifiedCaptureTarget::window(notes), {empty}, windowGone},
        {"empty entry passed over", UnifiedCaptureTarget::window(notes), {empty, moved}, {}},
        {"window gone", UnifiedCaptureTarget::window(notes), {}, windowGone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::errorSentence([&] { c.target.validate(layout, c.windows); }), c.sentence) << c.name;
    }
}

// The first failing check decides the sentence, so rows with two faults fix the order: a delay of
// -1 is reported ahead of an infinite width. Swapping checks changes what the user reads even if
// the same requests are refused.
TEST(UnifiedCaptureRequests, ValidateInOrder)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QString delay = QStringLiteral("Choose a delay between zero and ten seconds.");
    const QString invalid = QStringLiteral("Select a valid capture area.");
    const QString oneDisplay = QStringLiteral("Keep the selected area on one display.");
    const QString scrollable = QStringLiteral("Select a larger area of scrollable content.");
    const QString recordingArea = QStringLiteral("The recording area is unavailable. Choose it again.");
    // The two narrow windows lie on either side of one point. 1.5 points is enough for a
    // screenshot but not for a recording; 0.6 points already fails the general size check.
    UnifiedCaptureWindow tiny = notes;
    tiny.frame = QRectF(0, 0, 1.5, 300);
    UnifiedCaptureWindow sliver = notes;
    sliver.frame = QRectF(0, 0, 0.6, 300);
    struct Case {
        const char* name;
        UnifiedCaptureKind kind;
        UnifiedCaptureTarget target;
        int delay;
        QString sentence;
    };
    // Puts each area on the scale 2 display, whatever its rectangle, so an area that runs past x =
    // 1280 still names that display as its own.
    const auto area = [](const QRectF& rect) { return UnifiedCaptureTarget::area(retina, rect); };
    // Scrolling takes only an area, so a window and a display get the same sentence, and 50 × 300
    // gets a different one for its size. Recording has a stricter minimum than the general check:
    // 1.5 points is 3 pixels at scale 2, more than the single pixel a screenshot needs, and is
    // still refused. Delays of 10 and 3 pass, 11 and -1 do not.
    const Case cases[] = {
        {"delay 11", UnifiedCaptureKind::screenshot, area(QRectF(0, 0, 100, 100)), 11, delay},
        {"delay -1 before a bad area", UnifiedCaptureKind::screenshot, area(QRectF(0, 0, inf, 100)), -1, delay},
        {"delay 10", UnifiedCaptureKind::text, UnifiedCaptureTarget::display(side), 10, {}},
        {"area 0.4 points at scale 2", UnifiedCaptureKind::screenshot, area(QRectF(0, 0, 0.4, 100)), 0, invalid},
        {"area 0.5 points at scale 2", UnifiedCaptureKind::screenshot, area(QRectF(0, 0, 0.5, 100)), 0, {}},
        {"area not finite", UnifiedCaptureKind::text, area(QRectF(0, 0, 100, inf)), 0, invalid},
        {"window under a point wide at scale 1", UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::window(sliver), 0, invalid},
        {"area across two displays", UnifiedCaptureKind::screenshot, area(QRectF(1200, 0, 200, 100)), 0, oneDisplay},
        {"area on the display's edges", UnifiedCaptureKind::text, area(QRectF(0, 0, 1280, 800)), 0, {}},
        {"scrolling a window", UnifiedCaptureKind::scrolling, UnifiedCaptureTarget::window(notes), 0, scrollable},
        {"scrolling a display", UnifiedCaptureKind::scrolling, UnifiedCaptureTarget::display(side), 0, scrollable},
        {"scrolling an area too small", UnifiedCaptureKind::scrolling, area(QRectF(0, 0, 50, 300)), 0,
         QStringLiteral("Choose a larger scrolling area.")},
        {"scrolling an area", UnifiedCaptureKind::scrolling, area(QRectF(0, 0, 400, 300)), 3, {}},
        {"recording 1.5 points", UnifiedCaptureKind::recording, area(QRectF(0, 0, 1.5, 300)), 0, recordingArea},
        {"recording a window 1.5 points wide", UnifiedCaptureKind::recording, UnifiedCaptureTarget::window(tiny), 0, recordingArea},
        {"recording a display", UnifiedCaptureKind::recording, UnifiedCaptureTarget::display(retina), 0, {}},
        {"screenshot of a small window", UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::window(tiny), 0, {}},
    };
    for (const Case& c : cases) {
        // Only the delay varies by row; the other options keep their defaults.
        UnifiedCaptureOptions options;
        options.delay = c.delay;
        EXPECT_EQ(requestSentence(c.kind, c.target, options), c.sentence) << c.name;
    }
}

TEST(UnifiedCaptureTargets, CompareKindAndPayloadExactly)
{
    EXPECT_EQ(UnifiedCaptureTarget::area(retina, QRectF(1, 2, 3, 4)), UnifiedCaptureTarget::area(retina, QRectF(1, 2, 3, 4)));
    // The heights differ by 1e-12. QRectF's own == is fuzzy and would call these two equal, so the
    // comparison of targets has to look at the plain coordinates.
    EXPECT_NE(UnifiedCaptureTarget::area(retina, QRectF(1, 2, 3, 4)),
              UnifiedCaptureTarget::area(retina, QRectF(1, 2, 3, 4.000000000001)));
    // Both cover the same rectangle of the same display, yet an area and a whole display remain
    // different targets.
    EXPECT_NE(UnifiedCaptureTarget::area(retina, retina.frame), UnifiedCaptureTarget::display(retina));
    EXPECT_NE(UnifiedCaptureTarget::display(retina), UnifiedCaptureTarget::display(side));
    EXPECT_EQ(UnifiedCaptureTarget::window(notes), UnifiedCaptureTarget::window(notes));
}
