#include "library/CaptureItem.h"

#include "library/UuidText.h"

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
    item.title = Json::stringAt(object, "title");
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

QByteArray CaptureItem::encodeIndex(const QList<CaptureItem>& items)
{
    Json::Sorted array = Json::Sorted::array();
    for (const CaptureItem& item : items) array.push_back(item.toJson());
    return Json::encode(std::move(array));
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
