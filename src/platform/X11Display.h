#pragma once

namespace vesk::X11Display {

// Whether an X server answers on the named display (DISPLAY when none is named).
bool answers(const char* name = nullptr);

} // namespace vesk::X11Display
