/*
 * Compares an image mark's picture and converts it to and from JSON, with the PNG bytes carried as
 * base64 text.
 */
#include "editor/tools/OverlayAsset.h"

#include "library/UuidText.h"

namespace vesk {

bool OverlayAsset::operator==(const OverlayAsset& other) const
{
    // The cheap fields go first, so marks that differ in id or size never reach the byte
    // comparison.
    if (id != other.id || width != other.width || height != other.height) return false;
    // Copies of one mark share their bytes; skip comparing up to 64 MiB when they do.
    if (png.size() == other.png.size() && png.constData() == other.png.constData()) return true;
    return png == other.png;
}

Json::Ordered OverlayAsset::toJson() const
{
    Json::Ordered object;
    object["id"] = Json::text(uuidText(id));
    object["png"] = Json::text(Json::base64Text(png));
    object["width"] = width;
    object["height"] = height;
    return object;
}

// No limits are applied here; OverlayImages::decode later refuses a size out of range or one the
// PNG does not have.
OverlayAsset OverlayAsset::fromJson(const Json::Ordered& object)
{
    Json::object(object, "overlay");
    OverlayAsset asset;
    asset.id = Json::uuidAt(object, "id");
    asset.png = Json::base64At(object, "png");
    asset.width = Json::integerAt(object, "width");
    asset.height = Json::integerAt(object, "height");
    return asset;
}

} // namespace vesk
