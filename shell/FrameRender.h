// Drawing one in-game frame: every viewport's world as its camera sees it, then the full-screen
// layers (screen effects, particles and tracers, texts, the GUI, the terminal) and the software
// pointer, which every stage draws.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

// 0 when a script has turned the world's drawing off.
extern int32_t g_renderOn;
// The viewport being drawn.
extern int32_t g_currentViewport;

// Set by the player camera while the player looks through a key hole.
extern int32_t g_keyholeView;

void renderFrame(int32_t renderOn);
// Viewport 0's key-hole overlay: the two halves of the key-hole sprites stretched to the
// viewport's height left and right of its centre, moved by the camera's sway, and black quads
// over the rest of the viewport.
void drawKeyholeOverlay(const plat::Viewport& viewport, float sway);
void renderViewportWorld(int32_t viewport);
void InitialiseViewportCameras();
// Sprite 86 of the effect sprites at the pointer, while the pointer is shown; the device's z,
// filtering and blending are put back afterwards.
void drawSoftwarePointer();
