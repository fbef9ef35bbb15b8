#include "objects/HLOGrunt.h"

#include "objects/HLOFactory.h"
#include "objects/HLOUnitQueries.h"

HLOGruntStandIn g_hloGruntStandIn;

void CHLOGrunt::PlayFaceAnim(CTmKeyAnim* anim, CHLO* soldier) { g_hloGruntStandIn.faceCalls.push_back({anim, soldier}); }

int CHLOGrunt::IsSurrendering(const CHLO* soldier) {
    const int32_t state = HLOUnitGetMovementState(soldier);
    return (state >= 136 && state <= 139) || state == 300 ? 1 : 0;
}

void CHLOGrunt::AddExperience(CHLO* soldier, int32_t points)
{
    g_hloGruntStandIn.experienceCalls.push_back({soldier, points});
    ReportPendingOperation("CHLOGrunt::AddExperience", "soldier-states");
}

void CHLOGrunt::CountEnemyKill(CHLO* soldier)
{
    g_hloGruntStandIn.enemyKills.push_back(soldier);
    ReportPendingOperation("CHLOGrunt::CountEnemyKill", "soldier");
}

int32_t CHLOGrunt::GetUniformClass(const CHLO* /*soldier*/)
{
    ReportPendingOperation("CHLOGrunt::GetUniformClass", "soldier-items");
    return g_hloGruntStandIn.uniformClass;
}

int CHLOGrunt::GetTalkingFlags(const CHLO* /*soldier*/)
{
    ReportPendingOperation("CHLOGrunt talking flags", "soldier-senses");
    return 0;
}

void CHLOGrunt::SetTalkingFlags(CHLO* /*soldier*/, int /*flags*/)
{
    ReportPendingOperation("CHLOGrunt talking flags", "soldier-senses");
}

int CHLOGrunt::StartConversation(CHLO* /*soldier*/, const CActorConv* /*lines*/)
{
    ReportPendingOperation("CHLOGrunt::StartConversation", "soldier-senses");
    return 0;
}

void CHLOGrunt::SetTask(CHLO* soldier, int32_t task, CHLO* object)
{
    g_hloGruntStandIn.taskCalls.push_back({soldier, task, object});
    ReportPendingOperation("CHLOGrunt::SetTask", "soldier-states");
}
