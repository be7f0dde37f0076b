/*
 * Collects the display description of each frozen screen, leaving its still image behind.
 */
#include "capture/allinone/UnifiedCaptureScene.h"

namespace vesk {

QList<FrozenDisplay> UnifiedCaptureScene::displays() const
{
    QList<FrozenDisplay> displays;
    for (const FrozenSnapshot::Screen& screen : snapshot.screens()) displays.append(screen.display);
    return displays;
}

} // namespace vesk
