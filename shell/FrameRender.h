// Drawing one in-game frame: every viewport's world as its camera sees it, then the full-screen
// layers (screen effects, particles and tracers, texts, the GUI, the terminal) and the software
// pointer, which every stage draws.
#pragma once

#include <cstdint>

// 0 when a script has turned the world's drawing off.
extern int32_t g_renderOn;
// The viewport being drawn.
extern int32_t g_currentViewport;

void renderFrame(int32_t renderOn);
void renderViewportWorld(int32_t viewport);
void InitialiseViewportCameras();
// Sprite 86 of the effect sprites at the pointer, while the pointer is shown; the device's z,
// filtering and blending are put back afterwards.
void drawSoftwarePointer();
