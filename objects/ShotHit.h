// What a weapon's projectile does when it hits or its time runs out: glass, surfaces it passes
// through, grenades bouncing and coming to rest, oil drums going up, the damage handed to the
// object hit (soldiers, targets, features, buildings) and the closing explosion. The projectile
// manager calls these hooks; saved projectiles name them by their places in the hook table.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CProjectile;
class CHLO;
class CHLOWeapon;
struct _HITINFO;

int32_t ShotHit(CProjectile* projectile, _HITINFO* hit);
void ParticleFollow(CProjectile* projectile);
int32_t CaseHit(CProjectile* projectile, _HITINFO* hit);
int32_t ThrownItemHit(CProjectile* projectile, _HITINFO* hit);
// A bullet's marks on what it hit: glass, a quiet noise, dust and debris, the ricochet, going on
// through a soft surface or a soldier, water splashes and the impact sound. 1 when the bullet was
// sent on (a ricochet or a penetration).
int ImpactEffects(CProjectile* projectile, _HITINFO* hit);
// The push a killing shot gives a soldier's rag doll, by weapon class.
float ShotPushForClass(int32_t weaponClass);
// What a grenade coming to rest at the point does to the soldiers of the four players within 800
// of it: each gets the point as its grenade warning and its grenade alert.
void WarnSoldiersOfGrenade(const FVEC3& point);
// Enters the hooks into the game's savable callback table (places 3, 4, 6 and 9).
void InstallShotHooks();

// The shot log: what weapons launched and what their projectiles did, for tools and tests.
struct ShotLog {
    int32_t launches = 0;       // launch calls
    int32_t projectiles = 0;    // projectiles in flight launched
    int32_t lastKind = 0;
    uint32_t lastFlags = 0;
    float lastSpread = 0.0f;
    int32_t impacts = 0;        // solid hits handled
    FVEC3 lastImpact;           // where the last one was
    int32_t objectHits = 0;     // hits handed to an object
    int32_t lastObjectId = -1;
    float lastDamage = 0.0f;
    int32_t rests = 0;          // grenades come to rest
    int32_t thrownAlerts = 0;   // landed thrown projectiles posted as investigation noises
    int32_t warned = 0;         // soldiers given a grenade warning
    int32_t explosions = 0;
    int32_t oilDrums = 0;
    int32_t passThroughs = 0;
    int32_t glass = 0;
    int32_t glassRays = 0;      // panes the player's line of fire broke before the round arrived
    int32_t remnants = 0;       // glowing remnants of anti-tank rounds that ran out of time
    int32_t ricochets = 0;      // bullets glancing off
    int32_t penetrations = 0;   // bullets going on through what they hit
    int32_t splashes = 0;       // splash projectiles thrown up from water
    int32_t dust = 0;           // dust and debris bursts at surfaces
    int32_t decals = 0;         // marks pressed onto the surface a shot struck
    int32_t impactSounds = 0;
    int32_t farImpacts = 0;     // impacts too far from the camera for any effect
    int32_t tracers = 0;        // tracer rounds launched beside a vehicle gun's bullets
    int32_t lastBarrel = -1;    // the barrel of a four-barrelled gun the last shot left, -1 none
    FVEC3 lastStart;            // where the last launch left from
    void Launched(const CHLOWeapon* weapon, int count, int32_t kind, uint32_t flags, float spread);
    void Reset() { *this = ShotLog{}; }
};
extern ShotLog g_shotLog;
