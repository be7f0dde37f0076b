/*
 * Defines the destructor of the abstract label source outside its header.
 */
#include "ui/ShortcutLabels.h"

namespace vesk {

ShortcutLabels::~ShortcutLabels() = default;

} // namespace vesk
