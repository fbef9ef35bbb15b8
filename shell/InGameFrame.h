// The frame of a running level: clocks, input and the local players, timers and cut-scenes, the
// world's step while the game clock runs, cameras, sound listeners, the level script and the
// mission, the GUI and the stage requests, then the frame's drawing.
#pragma once

#include <cstdint>

#include "render/RenderDeviceTypes.h"

constexpr int kLayoutViewports = 4;
// Where the viewports lie on the screen (fractions), and whether the device still has to be told.
struct ViewportLayout {
    ViewportSplit records[kLayoutViewports];
    int32_t applyPending = 0;
    int32_t twoPlayerActive = 0;
    int32_t twoPlayerRequested = 0;
    int32_t changePending = 0;
};
extern ViewportLayout g_viewportLayout;
// Viewport 0 over the whole screen, the others unused, to be applied by the next frame.
void resetViewportLayout();

// Where the next visit for ambient particles starts (null: at the first instance); the
// environment's load forgets it.
class CEnvInstance;
extern CEnvInstance* g_pAmbientCursor;
// Visits 16 instances from the cursor; one visit in four to a large instance with flagged
// object near the player spawns one or two particles of kind 19 inside it.
void spawnAmbientParticles();

// Gives the sound manager every viewport's camera as a listener while its listener update is on;
// the key-hole view moves the first listener forward. With inGame the music intensity follows.
void updateSoundListeners(bool inGame);

// On odd frames of the game clock: the first local player whose living unit has a projectile of
// another side's shooter pass within 100 of its head hears the near-miss sound at the
// projectile. Answers where it sounded, or null.
struct FVEC3;
const FVEC3* playNearMissSound();

void inGameFrame();
// The sky's visibility pass: the light on the player's object and on every active soldier of the
// player's side, measured each frame.
void updateSkyVisibility();
