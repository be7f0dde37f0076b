/*
 * Converts a pin layout to JSON bytes and back. Writing gathers the pins into a list in their
 * stored order and encodes it with the hide-all flag and version. Reading parses the bytes and
 * fills a local session through typed accessors, so a throw halfway leaves the caller with no
 * partial layout. Limits such as sizes and opacity are not judged here; PinStore validates the
 * session after reading and before writing.
 */
#include "pins/PinSession.h"

#include "library/Json.h"
#include "library/UuidText.h"

#include <algorithm>
#include <climits>

namespace vesk {

namespace {

// The shape is checked before the indexed access, so index must be 0 or 1. A frame [[10, 20],
// [300, 200]] takes four calls and gives x 10, y 20, width 300 and height 200.
double frameNumber(const Json::Sorted& list, std::size_t index, const char* key)
{
    if (!list.is_array() || list.size() != 2) Json::throwWrongType(key, "a pair of numbers");
    return Json::number(list.at(index), key);
}

} // namespace

QByteArray PinSession::toJson() const
{
    Json::Sorted list = Json::Sorted::array();
    for (const PinnedCapture& pin : pins) {
        const QRectF& f = pin.frame;
        list.push_back({
            {"displayID", Json::text(pin.displayID)},
            {"frame", Json::Sorted::array({Json::Sorted::array({f.x(), f.y()}), Json::Sorted::array({f.width(), f.height()})})},
            {"height", pin.height},
            {"hidden", pin.hidden},
            {"id", Json::text(uuidText(pin.id))},
            {"locked", pin.locked},
            {"opacity", pin.opacity},
            {"title", Json::text(pin.title)},
            {"width", pin.width},
        });
    }
    return Json::encode(Json::Sorted{{"hidden", hidden}, {"pins", list}, {"version", version}});
}

PinSession PinSession::fromJson(const QByteArray& bytes)
{
    const Json::Sorted root = Json::parse(bytes, QStringLiteral("The saved pin layout"));
    PinSession session;
    // Clamping keeps a huge number from wrapping when narrowed: 4294967297 would become 1 and pass
    // as a valid version, but is held at INT_MAX, which PinStore::validate refuses.
    session.version = static_cast<int>(std::clamp<std::int64_t>(Json::integerAt(root, "version"), INT_MIN, INT_MAX));
    session.hidden = Json::booleanAt(root, "hidden");
    for (const Json::Sorted& item : Json::arrayAt(root, "pins")) {
        Json::object(item, "pins");
        PinnedCapture pin;
        pin.displayID = Json::stringAt(item, "displayID");
        const Json::Sorted& frame = Json::arrayAt(item, "frame");
        // Must come before at(0) and at(1) below, which need both entries to exist.
        if (frame.size() != 2) Json::throwWrongType("frame", "an origin and a size");
        pin.frame = QRectF(frameNumber(frame.at(0), 0, "frame"), frameNumber(frame.at(0), 1, "frame"),
                           frameNumber(frame.at(1), 0, "frame"), frameNumber(frame.at(1), 1, "frame"));
        pin.height = static_cast<int>(std::clamp<std::int64_t>(Json::integerAt(item, "height"), INT_MIN, INT_MAX));
        pin.hidden = Json::booleanAt(item, "hidden");
        pin.id = Json::uuidAt(item, "id");
        pin.locked = Json::booleanAt(item, "locked");
        pin.opacity = Json::numberAt(item, "opacity");
        pin.title = Json::stringAt(item, "title");
        pin.width = static_cast<int>(std::clamp<std::int64_t>(Json::integerAt(item, "width"), INT_MIN, INT_MAX));
        session.pins.append(pin);
    }
    return session;
}

} // namespace vesk
