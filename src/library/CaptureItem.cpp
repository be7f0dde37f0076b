#include "library/CaptureItem.h"

#include "library/Graphemes.h"
#include "library/UuidText.h"

#include <algorithm>
#include <limits>

namespace vesk {

namespace {

int pixelCount(const Json::Sorted& object, const char* key)
{
    const std::int64_t value = Json::integerAt(object, key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        Json::throwWrongType(key, "a whole number in range");
    }
    return static_cast<int>(value);
}

// As window titles are capped when taken: a longer stored title would be laid out whole wherever it shows.
constexpr qsizetype titleByteLimit = 4096;

} // namespace

QString CaptureItem::idText() const
{
    return uuidText(id);
}

Json::Sorted CaptureItem::toJson() const
{
    Json::Sorted object;
    object["id"] = Json::text(idText());
    object["title"] = Json::text(title);
    object["filename"] = Json::text(filename);
    object["created"] = created;
    object["width"] = width;
    object["height"] = height;
    object["favorite"] = favorite;
    object["recognizedText"] = Json::text(recognizedText);
    object["isVideo"] = isVideo;
    if (imageRevision) object["imageRevision"] = *imageRevision;
    return object;
}

CaptureItem CaptureItem::fromJson(const Json::Sorted& object)
{
    Json::object(object, "capture record");
    CaptureItem item;
    const QString idText = Json::stringAt(object, "id");
    item.id = QUuid::fromString(idText);
    if (idText.size() != 36 || item.id.isNull()) Json::throwWrongType("id", "a UUID");
    item.title = Graphemes::utf8Prefix(Json::stringAt(object, "title"), titleByteLimit);
    item.filename = Json::stringAt(object, "filename");
    item.created = Json::numberAt(object, "created");
    item.width = pixelCount(object, "width");
    item.height = pixelCount(object, "height");
    item.favorite = Json::booleanAt(object, "favorite");
    item.recognizedText = Json::stringAt(object, "recognizedText");
    item.isVideo = Json::booleanAt(object, "isVideo");
    if (Json::has(object, "imageRevision")) item.imageRevision = pixelCount(object, "imageRevision");
    return item;
}

QByteArray CaptureItem::encodeIndex(const QList<CaptureItem>& items, QByteArray buffer)
{
    // Written directly, keys in sorted order: building JSON values for a large library first cost most of
    // a save. The bytes are those `toJson` and `Json::encode` give.
    QByteArray out = std::move(buffer);
    out.resize(0);
    qsizetype estimate = 2;
    qsizetype longest = 0;
    for (const CaptureItem& item : items) {
        estimate += 200 + item.title.size() + item.filename.size() + item.recognizedText.size();
        longest = std::max({longest, item.title.size(), item.filename.size(), item.recognizedText.size()});
    }
    // Room too for the worst case of the text written last, which appending makes before it knows the real
    // length: growing the buffer would copy the whole index into fresh memory.
    out.reserve(estimate + 6 * longest);
    const auto boolean = [](bool value) { return value ? "true" : "false"; };
    out += '[';
    for (const CaptureItem& item : items) {
        if (out.size() > 1) out += ',';
        out += "{\"created\":";
        Json::appendNumber(out, item.created);
        out += ",\"favorite\":";
        out += boolean(item.favorite);
        out += ",\"filename\":";
        Json::appendString(out, item.filename);
        out += ",\"height\":";
        out += QByteArray::number(item.height);
        out += ",\"id\":";
        Json::appendString(out, item.idText());
        if (item.imageRevision) {
            out += ",\"imageRevision\":";
            out += QByteArray::number(*item.imageRevision);
        }
        out += ",\"isVideo\":";
        out += boolean(item.isVideo);
        out += ",\"recognizedText\":";
        Json::appendString(out, item.recognizedText);
        out += ",\"title\":";
        Json::appendString(out, item.title);
        out += ",\"width\":";
        out += QByteArray::number(item.width);
        out += '}';
    }
    out += ']';
    return out;
}

QList<CaptureItem> CaptureItem::decodeIndex(const QByteArray& bytes)
{
    const Json::Sorted array = Json::parse(bytes, QStringLiteral("The library index"));
    Json::array(array, "library index");
    QList<CaptureItem> items;
    items.reserve(static_cast<qsizetype>(array.size()));
    for (const auto& element : array) items.append(fromJson(element));
    return items;
}

} // namespace vesk
