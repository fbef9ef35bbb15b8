// The noise and debris of fighting that the units, vehicles and scripts share: the three impact
// sound banks loaded at each level start, the sound every blast makes, a short trail of
// explosion particles and a puff of dark smoke, both run on the timer pool.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CSoundBank;
struct TimerRecord;

struct ImpactSoundBanks {
    CSoundBank* explosion = nullptr;
    CSoundBank* impact = nullptr;
    CSoundBank* fist = nullptr;
};
extern ImpactSoundBanks g_impactSoundBanks;

constexpr int32_t kBlastSoundEvent = 2030;
// The timer pool's table entry of the smoke puff (its saved code is 100 + the entry).
constexpr int kPuffSmokeTimerEntry = 1;

// The level start: the three banks, and playBlastSound as the blast manager's sound callback.
void loadImpactSoundBanks(ImpactSoundBanks* banks);
void playBlastSound(const FVEC3& position, void* bank);
// A trail of explosion particles at the point for 1000 to 1499 ms of game time.
void scheduleDelayedParticle(const FVEC3& position, float spread);
void emitExplosionTrailParticle(TimerRecord* item);
// The timer callback of a smoke puff: the point in the parameters, the count in the first
// further word.
void puffSmokeParticles(TimerRecord* item);
// Enters the puff into the timer pool's saveable callbacks (game start-up).
void InstallImpactTimerEntries();
