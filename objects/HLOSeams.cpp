/*
 * Lets lower subsystems ask questions of game objects without knowing their classes, by handing
 * out two static link objects and a set of small forwarding functions. Installing passes each
 * subsystem its pointer, and the cut-scene table is filled by value from a freshly built set of
 * queries. Removing puts null or an empty table in the same six places, so the two functions must
 * stay in step. The remaining functions turn an instance or object pointer into a plain answer and
 * accept null.
 */
#include "objects/HLOSeams.h"

#include "dynamics/DynOwnerQuery.h"
#include "media/anim/AnimInstance.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "objects/HLO.h"
#include "objects/HLODoor.h"
#include "objects/HLOGameLinks.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOWorldLinks.h"
#include "world/EnvInstance.h"
#include "world/SwitchManager.h"

namespace hloseams {

// Both have static storage, so the addresses given out at installation stay valid until removal.
CHLOWorldLinks s_worldLinks;
CHLOGameLinks s_gameLinks;

// The instance must have an owner: both physics questions go straight through it.
int ActsAsObstacle(const CEnvInstance* instance) { return instance->owner->ActsAsObstacle(); }
int IsHuman(const CEnvInstance* instance) { return instance->owner->IsHuman(); }

CutSceneObjectQueries MakeCutSceneQueries()
{
    CutSceneObjectQueries q;
    q.getType = [](const CHLO* hlo) -> int { return hlo->Type; };
    q.getSoundKey = [](const CHLO* hlo) -> uint32_t { return hlo->SoundKey; };
    // Answers 0 and leaves the position unwritten when the object has no instance.
    q.getPosition = [](const CHLO* hlo, FVEC3* position) -> int {
        if (hlo->Instance == nullptr) return 0;
        hlo->GetPosition(position);
        return 1;
    };
    q.getTalking = [](const CHLO* hlo) { return CHLOGrunt::GetTalkingFlags(hlo); };
    q.setTalking = [](CHLO* hlo, int talking) { CHLOGrunt::SetTalkingFlags(hlo, talking); };
    q.startConversation = [](CHLO* hlo, const CActorConv* lines) { CHLOGrunt::StartConversation(hlo, lines); };
    // The manager is looked up on every call, so the table may be installed before one exists;
    // until then the answers are -1 and null.
    q.getIdFromScriptName = [](uint32_t hash) -> int32_t {
        return g_pHLOManager != nullptr ? g_pHLOManager->GetIDFromScriptName(hash) : -1;
    };
    q.findByScriptName = [](uint32_t hash) -> CHLO* {
        return g_pHLOManager != nullptr ? g_pHLOManager->FindByScriptName(hash) : nullptr;
    };
    q.getBoundingRadius = [](const CHLO* hlo) -> float {
        return hlo->Instance != nullptr ? hlo->Instance->GetWorldSphere().w : 0.0f;
    };
    return q;
}

}  // namespace hloseams

void InstallHLOSeams()
{
    SetWorldLinks(&hloseams::s_worldLinks);
    SetGameLinks(&hloseams::s_gameLinks);
    SetDynObstacleQuery(&hloseams::ActsAsObstacle);
    SetDynBikeContactQuery(&hloseams::IsHuman);
    g_cutSceneObjectQueries = hloseams::MakeCutSceneQueries();
    CSwitchManager::SetLinkedObjectCallback(&CHLODoor::OnSwitch);
}

void RemoveHLOSeams()
{
    SetWorldLinks(nullptr);
    SetGameLinks(nullptr);
    SetDynObstacleQuery(nullptr);
    SetDynBikeContactQuery(nullptr);
    g_cutSceneObjectQueries = CutSceneObjectQueries{};
    CSwitchManager::SetLinkedObjectCallback(nullptr);
}

void AnimEventToOwner(AnimEvent* event, CAnimInstance* instance)
{
    if (instance == nullptr || instance->owner == nullptr) return;
    instance->owner->OnAnimEvent(event);
}

int32_t HLOSide(const CHLO* unit) { return unit != nullptr ? unit->Player : -1; }

// The text belongs to the object's own string, so the pointer must not outlive the object or a
// change of its name.
const char* HLOName(const CHLO* object)
{
    return object != nullptr && !object->ScriptName.empty() ? object->ScriptName.c_str() : nullptr;
}
