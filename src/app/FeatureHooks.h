#pragma once

namespace vesk {

// Gives the library model what the editor and the recorder do for it (AppModel::features). Called once at
// start-up, before any capture is added.
void installFeatureHooks();

} // namespace vesk
