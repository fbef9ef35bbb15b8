/*
 * Each wrapper looks up its function pointer in the one shared table, g_companionStandIn, at the
 * time of the call, so a test can swap answers between calls. With a null pointer a setter does
 * nothing and a query returns 0 or null; CallCompanion and CompanionExitVehicle fall back to real
 * game objects instead.
 */
#include "ai/CompanionStandIn.h"

#include "Core/ServiceTrace.h"
#include "ai/AIBrain.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"

CompanionStandIn g_companionStandIn;

// Without a test's answer, the unit that took AI type 11 (the companion), if any.
CHLO* CallCompanion() { return g_companionStandIn.getCompanion ? g_companionStandIn.getCompanion() : g_pCompanionUnit; }

void CompanionSetFollowTarget(CHLO* companion, CHLO* target) {
    TraceStandInCall("ai companion", "CBehaviourFollowTarget::SetTarget %s", target ? "unit" : "none");
    if (companion && g_companionStandIn.setFollowTarget) g_companionStandIn.setFollowTarget(companion, target);
}

int32_t CompanionGetMovementMode(const CHLO* companion) {
    return companion && g_companionStandIn.getMovementMode ? g_companionStandIn.getMovementMode(companion) : 0;
}

void CompanionSetMovementMode(CHLO* companion, int32_t mode) {
    TraceStandInCall("ai companion", "CHLOUnit::SetMovementMode %d", static_cast<int>(mode));
    if (companion && g_companionStandIn.setMovementMode) g_companionStandIn.setMovementMode(companion, mode);
}

void CompanionExitVehicle(CHLO* companion) {
    TraceStandInCall("ai companion", "CHLOGrunt::ExitVehicle");
    // An installed answer replaces the real exit, hence the return. Without one only a CHLOGrunt
    // leaves its vehicle: the cast gives null for another type or a null companion.
    if (companion && g_companionStandIn.exitVehicle) {
        g_companionStandIn.exitVehicle(companion);
        return;
    }
    if (auto* grunt = dynamic_cast<CHLOGrunt*>(companion)) grunt->ExitVehicle();
}

CSoundBank* UnitSpeechBank(const CHLO* unit) {
    return unit && g_companionStandIn.getSpeechBank ? g_companionStandIn.getSpeechBank(unit) : nullptr;
}
