/*
 * Builds an item from a file path or from a composition.
 */
#include "platform/media/PlayerItem.h"

namespace vesk::media {

PlayerItem::PlayerItem(const QString& path)
    : path_(path)
{
}

// path_ is declared before composition_, so the path is read before the composition is moved from.
PlayerItem::PlayerItem(Composition composition, std::optional<VideoComposition> video)
    : path_(composition.asset().path())
    , composition_(std::move(composition))
    , video_(std::move(video))
{
}

} // namespace vesk::media
