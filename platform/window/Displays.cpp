/*
 * Turns SDL's position and size for each display into left, top, right and bottom edges, leaving
 * out displays whose bounds SDL cannot give.
 */
#include "platform/window/Displays.h"

#include <SDL.h>

#include "platform/window/WindowInternal.h"

namespace plat {

std::vector<Rect> GetDisplayBounds() {
    std::vector<Rect> displays;
    if (!StartSdlVideo()) return displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        displays.push_back(Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
    }
    return displays;
}

}  // namespace plat
