#include "objects/HLOGrunt.h"

HLOGruntStandIn g_hloGruntStandIn;

void CHLOGrunt::PlayFaceAnim(CTmKeyAnim* anim, CHLO* soldier) { g_hloGruntStandIn.faceCalls.push_back({anim, soldier}); }
