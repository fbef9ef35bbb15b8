// Giblets: when a guard dog is blown apart or a critter is killed, its body bursts into pieces of
// meat that fly off on projectiles and come to rest on the ground, with sprays of blood; a chicken
// bursts into feathers instead. The giblet models are looked up at each level start.
#pragma once

#include <cstdint>

class CEnvObject;
class CHLO;
class CProjectile;
struct _HITINFO;

constexpr int kGibletModels = 9;
extern CEnvObject* g_gibletModels[kGibletModels];
constexpr int32_t kChickenSpecies = 1;
// The projectile hook table's entry of the piece's hit callback (saved code 100 + entry).
constexpr int kGibletHitEntry = 0;

// The level start: the nine models by name (null for one that fails).
void LoadGiblets();
// The dog's burst: nine pieces with blood; the dog is switched off afterwards.
void GibletsBurstDog(CHLO* dog);
// A critter's burst: four pieces with blood, or feathers for a chicken; switched off afterwards.
void GibletsBurstCritter(CHLO* critter, int32_t species);
// The pieces' hit callback: bounce while fast (always off a soldier), else come to rest.
int32_t GibletHit(CProjectile* projectile, _HITINFO* hit);
// Enters GibletHit into the saveable projectile hooks (game start-up).
void InstallGibletHookEntries();
