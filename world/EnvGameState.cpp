/*
 * Gives game state access to world instances through free functions that look up g_pEnvironment on
 * the call and answer 0, null or false when there is none. A caller takes the damageable count
 * first and then asks for entries by index; both walks apply the same filter, so the indexes run
 * from 0 to count - 1 as long as neither the instance list nor the damage records change in
 * between.
 */
#include "world/EnvGameState.h"

#include "render/Lights.h"
#include "render/RenderContext.h"
#include "shell/GameLinks.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace envgamestate {

bool IsDamageable(const CEnvInstance* i) { return (i->flags & INSTF_DAMAGEABLE) != 0 && i->damage != nullptr; }

}  // namespace envgamestate

uint32_t EnvInstanceId(const CEnvInstance* instance) { return instance != nullptr ? instance->nameHash : 0; }

CEnvInstance* EnvFindInstanceById(uint32_t id) {
    return g_pEnvironment != nullptr ? g_pEnvironment->FindInstanceByHash(id) : nullptr;
}

int32_t EnvDamageableCount() {
    if (g_pEnvironment == nullptr) return 0;
    int32_t count = 0;
    for (CEnvInstance* i = g_pEnvironment->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        count += envgamestate::IsDamageable(i) ? 1 : 0;
    }
    return count;
}

bool EnvGetDamageable(int32_t index, DamageableInfo& info) {
    if (g_pEnvironment == nullptr || index < 0) return false;
    int32_t n = 0;
    for (CEnvInstance* i = g_pEnvironment->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (!envgamestate::IsDamageable(i)) continue;
        // Only instances that passed the filter are counted, so index 1 is the second damageable
        // one however many others come before it.
        if (n++ != index) continue;
        info.instance = i;
        info.instanceId = i->nameHash;
        info.hasOwner = i->owner != nullptr;
        info.flags = i->flags;
        info.health = i->damage->health;
        return true;
    }
    return false;
}

void EnvSetInstanceHealth(CEnvInstance* instance, float health) {
    if (instance != nullptr && instance->damage != nullptr) instance->damage->health = health;
}

void EnvBreakInstance(CEnvInstance* instance) {
    if (instance == nullptr) return;
    // Unlike CEnvInstance::Damage, this raises no blast, sound or pieces and leaves health and
    // children alone.
    instance->flags |= INSTF_DISABLED;
    instance->Detach();
    if (instance->damage != nullptr && instance->damage->light != kNoLight) {
        const CRenderContext* context = ContextOrWorld(instance->renderContext);
        CLights* lights = context != nullptr && context->lights != nullptr ? context->lights : g_pWorldLights;
        if (lights != nullptr) lights->SetSwitchedOn(instance->damage->light, 0);
    }
}
