// The weapon sight: the 2-D aiming overlay of local player 0 in viewport 0. A cross follows the
// world point the aim ray supplies and closes or opens with the soldier's steadiness; in the head
// view a scoped rifle, the launcher, a thrown weapon and the binoculars draw their full-screen
// views. One sight state for the program.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CHLO;
class CLocalPlayer;
class CRenderCamera;
struct WeaponStat;

struct WeaponSightState {
    int32_t active = 0;
    int32_t framesOnTarget = 0;
    uint32_t lastFrame = 0;
    FVEC3 aimPoint;
    float screenX = 0.0f;
    float screenY = 0.0f;
    float screenDepth = 0.0f;
    float screenRhw = 1.0f;
    float steadiness = 0.5f;
    float steadinessTarget = 0.5f;
    int32_t hostileTarget = 0;
    uint32_t wanderLast = 0;
    uint32_t wanderClock = 0;
    float wanderSpeed = 1.0f;
    float wanderPhase = 0.0f;
    FVEC3 wanderOffset;
};
extern WeaponSightState g_weaponSight;

// The effect sprites the sight draws.
enum WeaponSightSprites : int32_t {
    SIGHT_SPRITE_BINOCULAR_MASK = 26,
    SIGHT_SPRITE_WANDER_MARK = 93,
    SIGHT_SPRITE_CENTRE_MARK = 96,
    SIGHT_SPRITE_ALT_CENTRE_MARK = 98,
    SIGHT_SPRITE_SCOPE_MASK = 104,
    SIGHT_SPRITE_LAUNCHER_MARK = 106,
};

void setSightAimPoint(const FVEC3& point);
void clearSight();
// Draws the sight of the player for the camera being rendered (viewport 0 in play).
void drawWeaponSight(CLocalPlayer& player, const CRenderCamera& camera);
// The reticle for the weapon (or none); the player's aim target comes back.
CHLO* drawReticle(CLocalPlayer& player, int scoped, const WeaponStat* weapon);
// The bar length of the cross at a steadiness (17.5 x steadiness, truncated).
int32_t SightBarLength(float steadiness);
