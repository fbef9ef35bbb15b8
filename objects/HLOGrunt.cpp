#include "objects/HLOGrunt.h"

#include "objects/HLOUnitQueries.h"

HLOGruntStandIn g_hloGruntStandIn;

void CHLOGrunt::PlayFaceAnim(CTmKeyAnim* anim, CHLO* soldier) { g_hloGruntStandIn.faceCalls.push_back({anim, soldier}); }

int CHLOGrunt::IsSurrendering(const CHLO* soldier) {
    const int32_t state = HLOUnitGetMovementState(soldier);
    return (state >= 136 && state <= 139) || state == 300 ? 1 : 0;
}
