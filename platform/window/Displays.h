// The desktop's displays, for checks that a window placed from stored values can be seen.
#pragma once

#include <vector>

#include "platform/window/Window.h"

namespace plat {

// The bounds of each display in desktop coordinates; empty when no display is known (a
// headless run, or no desktop).
std::vector<Rect> GetDisplayBounds();

}  // namespace plat
