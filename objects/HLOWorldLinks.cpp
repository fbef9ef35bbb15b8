/*
 * Forwards the world's questions about game objects to the objects themselves. No state is kept
 * here: an id is looked up through the global object manager, and everything else is read from or
 * written to the object passed in. GetOwnerId leaves a null owner to CHLO::IdOf; the other methods
 * test for null themselves and give a neutral answer or do nothing.
 */
#include "objects/HLOWorldLinks.h"

#include "objects/HLO.h"
#include "objects/HLOManager.h"

int32_t CHLOWorldLinks::GetOwnerId(const CHLO* owner) { return CHLO::IdOf(owner); }

uint32_t CHLOWorldLinks::GetOwnerFlags(const CHLO* owner)
{
    if (owner == nullptr) return 0;
    // Translates object flags into the world's own bits, so an object that is both active and
    // turned gives OWNER_ENABLED | OWNER_TURNED.
    return ((owner->Flags & HLOF_ACTIVE) != 0 ? OWNER_ENABLED : 0u) | ((owner->Flags & HLOF_TURNED) != 0 ? OWNER_TURNED : 0u);
}

CHLO* CHLOWorldLinks::GetHLO(int32_t id) { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }

CEnvInstance* CHLOWorldLinks::GetModelInstance(const CHLO* object) { return object != nullptr ? object->Instance : nullptr; }

int CHLOWorldLinks::AcceptsNoise(CHLO* listener, const NoiseEvent& noise)
{
    return listener != nullptr ? listener->AcceptsNoise(&noise) : 0;
}

float CHLOWorldLinks::GetHearingFactor(CHLO* listener) { return listener != nullptr ? listener->GetHearingFactor() : 1.0f; }

void CHLOWorldLinks::HearNoise(CHLO* listener, const NoiseEvent& noise)
{
    if (listener != nullptr) listener->TakeNoise(&noise);
}

int32_t CHLOWorldLinks::GetLastBlast(const CHLO* unit) { return unit != nullptr ? unit->LastBlast : -1; }

void CHLOWorldLinks::SetLastBlast(CHLO* unit, int32_t number)
{
    if (unit != nullptr) unit->LastBlast = number;
}

void CHLOWorldLinks::Hit(CHLO* unit, const FVEC3& direction, float damage, CHLO* source)
{
    if (unit != nullptr) unit->Hit(&direction, damage, source);
}

bool CHLOWorldLinks::GetObjectPosition(const CHLO* object, FVEC3& out)
{
    // On false, out is left as it was, so a caller must test the result before using the position.
    if (object == nullptr) return false;
    object->GetPosition(&out);
    return true;
}

int32_t CHLOWorldLinks::GetSide(const CHLO* object) { return object != nullptr ? object->Player : 0; }
