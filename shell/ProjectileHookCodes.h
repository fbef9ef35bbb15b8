// Saved projectiles name their hooks by the codes of the game's savable callbacks, the same
// code space as the saved timers (100 + the entry's place, 0xFF none). An entry holds either a
// timer callback (shell/TimerPool) or a projectile hook, never both.
#pragma once

#include "world/ProjectileManager.h"

// The game's projectile hooks: the prop pool's update hook at entry 5 and its hit hook at 11.
void InstallProjectileHookEntries();
void SetProjectileHookEntry(int index, ProjectileHitHook hit, ProjectileUpdateHook update);
// The converters the game initialiser gives the projectile manager.
ProjectileHookCodes ProjectileHookConverters();
