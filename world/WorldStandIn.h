// Stand-in for the world subsystem's managers that the shell's flows call and that do not exist
// yet (the switch manager, the sky's visibility, the effect
// pools and tracers), until the world issues write them. Each call is written to the
// service trace.
#pragma once

#include <cstdint>

#include <vector>

#include "Core/BSphere.h"
#include "Core/Vector.h"

class CHLO;

void UpdateSwitchManager();
void UpdateSkyVisibility();
void UpdateEffectPools();
void MoveProjectiles();
void ClearEffectPools();
void DrawTracers();
void DrawParticles();

// The projectiles in flight as the near-miss search sees them, until the projectile manager
// answers: its last step, its shooter and its flags (0x10: it may sound a near miss).
struct StandInProjectile {
    FVEC3 previousPosition;
    FVEC3 position;
    const CHLO* shooter = nullptr;
    uint32_t flags = 0;
};
extern std::vector<StandInProjectile> g_standInProjectiles;
// The first projectile with flag 0x10 and a shooter other than the given one whose last step
// touches the sphere; written to out when out is given.
bool FindProjectileInSphere(const BSPHERE& sphere, const CHLO* shooter, const StandInProjectile** out);
