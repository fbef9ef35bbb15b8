// Sizing and placing the game window for the chosen display mode, with the window placement a
// windowed game may find in the settings store.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/Window.h"
#include "render/DeviceEnumeration.h"

extern const char* const kWindowPlacementKey;

// The eight values of the "Window Placement" key, named as stored.
struct WindowPlacementValues {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    int32_t rectBottom = 0, rectLeft = 0, rectTop = 0, rectRight = 0;
};

// Pixels of a stored window that must lie on one display, across and down, for the placement
// to be used (all of a smaller window).
constexpr int32_t kMinimumVisiblePixels = 32;
// The style of the full-screen game window: visible, clip siblings, maximised, border.
constexpr int64_t kFullScreenWindowStyle = 0x15800000;

// Reads "MinX", "MinY", "MaxX", "MaxY", "RectBottom", "RectLeft", "RectTop" and "RectRight" in
// this order, creating the key when it is missing. False unless all eight were read.
bool readWindowPlacement(WindowPlacementValues& values);
// The largest distance from the desktop origin that a stored rectangle's edge may have; a
// rectangle with an edge beyond it is refused as damaged.
constexpr int32_t kPlacementLimit = 1 << 20;
// True when the stored normal rectangle has a size, no edge beyond kPlacementLimit, and enough
// of it lies on one of the displays. With no display known (no desktop), any rectangle with a
// size within the limit passes.
bool isPlacementOnDisplay(const WindowPlacementValues& values, const std::vector<plat::Rect>& displays);
// Sizes, styles and shows the window for the enumeration's chosen mode: full screen at the
// desktop origin, or windowed at the origin and then at the stored placement unless the player
// asked for it to be reset or it would be off every display.
void placeGameWindow(plat::WindowHandle window, const CDeviceEnumeration& enumeration, bool resetPlacement,
                     const std::vector<plat::Rect>& displays);
