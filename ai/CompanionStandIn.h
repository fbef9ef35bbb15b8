// Stand-in for the AI subsystem's companion operations that the HUD's order list makes (until the
// AI brains land): the unit that follows the player (`CallCompanion`), its follow behaviour's
// target (behaviour 6), its movement mode (behaviour 1), leaving a vehicle, and a unit's speech
// bank. Every answer is neutral (no companion) unless a test installs its own through
// g_companionStandIn.
#pragma once

#include <cstdint>

class CHLO;
class CSoundBank;

struct CompanionStandIn {
    // The unit that follows the player, or null when there is none.
    CHLO* (*getCompanion)() = nullptr;
    // Behaviour 6's target; null stops the companion (its stop flag set, movement flag bits 3-5
    // cleared).
    void (*setFollowTarget)(CHLO* companion, CHLO* target) = nullptr;
    // Behaviour 1's movement mode (0 when the behaviour has none yet).
    int32_t (*getMovementMode)(const CHLO* companion) = nullptr;
    // Behaviour 1's mode, and the unit's own movement mode when the behaviour has a unit.
    void (*setMovementMode)(CHLO* companion, int32_t mode) = nullptr;
    void (*exitVehicle)(CHLO* companion) = nullptr;
    // The bank the unit's spoken lines come from.
    CSoundBank* (*getSpeechBank)(const CHLO* unit) = nullptr;
};

extern CompanionStandIn g_companionStandIn;

CHLO* CallCompanion();
void CompanionSetFollowTarget(CHLO* companion, CHLO* target);
int32_t CompanionGetMovementMode(const CHLO* companion);
void CompanionSetMovementMode(CHLO* companion, int32_t mode);
void CompanionExitVehicle(CHLO* companion);
CSoundBank* UnitSpeechBank(const CHLO* unit);
