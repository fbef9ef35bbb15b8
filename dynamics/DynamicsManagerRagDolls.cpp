// The dynamics manager's pool of six rag-dolls: made with the manager, built from the first
// qualifying skeleton, lent to soldiers (the least recently used is taken back when none is free).
#include <cmath>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"

namespace dynamics_manager_ragdolls {

constexpr float kSeparationDistance = 300.0f;
constexpr float kSeparationForce = 5.0f;

// Gives 0 when there is no real clock. Slots stamped that way all tie, and TakeRagDoll then takes
// back slot 0.
uint32_t RealMilliseconds() { return g_pRealClock != nullptr ? g_pRealClock->GetMilliseconds() : 0; }

}  // namespace dynamics_manager_ragdolls

void CDynamicsManager::CreateRagDollPool() {
    for (RagDollSlot& slot : m_ragDolls) {
        slot.ragDoll = new CRagDollDynObject();
        slot.ragDoll->CreateBodies();
        AddObject(slot.ragDoll);
        slot.inUse = 0;
        slot.owner = nullptr;
        slot.lastUsed = 0;
    }
}

void CDynamicsManager::DestroyRagDollPool() {
    for (RagDollSlot& slot : m_ragDolls) {
        // The manager has to let go of the object before it is deleted, or it would be left with a
        // dead pointer. Resetting the slot then clears the pool's own pointer.
        RemoveObject(slot.ragDoll);
        delete slot.ragDoll;
        slot = RagDollSlot{};
    }
}

CRagDollDynObject* CDynamicsManager::TakeFreeRagDoll(int* index, void* owner) {
    for (int i = 0; i < kRagDollCount; ++i) {
        RagDollSlot& slot = m_ragDolls[i];
        if (slot.inUse == 0) {
            slot.inUse = 1;
            slot.owner = owner;
            slot.lastUsed = dynamics_manager_ragdolls::RealMilliseconds();
            if (index != nullptr) {
                *index = i;
            }
            return slot.ragDoll;
        }
    }
    if (index != nullptr) {
        *index = -1;
    }
    return nullptr;
}

// Hands out a doll even when all slots are in use, by taking one from its holder. That slot stays
// marked in use and only changes owner. previousOwner tells the caller who lost the doll, and is
// null when a free slot served.
CRagDollDynObject* CDynamicsManager::TakeRagDoll(int* index, void* owner, void** previousOwner) {
    if (CRagDollDynObject* free = TakeFreeRagDoll(index, owner)) {
        if (previousOwner != nullptr) {
            *previousOwner = nullptr;
        }
        return free;
    }
    int oldest = 0;
    for (int i = 1; i < kRagDollCount; ++i) {
        // The stamp is set when a doll is taken, so the one held longest goes. The strict
        // comparison settles ties on the lowest index: stamps 500, 300, 300 followed by later ones
        // give slot 1.
        if (m_ragDolls[i].lastUsed < m_ragDolls[oldest].lastUsed) {
            oldest = i;
        }
    }
    RagDollSlot& slot = m_ragDolls[oldest];
    if (previousOwner != nullptr) {
        *previousOwner = slot.owner;
    }
    slot.owner = owner;
    slot.lastUsed = dynamics_manager_ragdolls::RealMilliseconds();
    if (index != nullptr) {
        *index = oldest;
    }
    return slot.ragDoll;
}

void CDynamicsManager::ReleaseRagDoll(int index) {
    if (index < 0 || index >= kRagDollCount) {
        DebugMessage("rag-doll %d not released: there are rag-dolls 0 to %d", index, kRagDollCount - 1);
        return;
    }
    m_ragDolls[index].inUse = 0;
    m_ragDolls[index].owner = nullptr;
}

void CDynamicsManager::PrepareRagDolls(CAnimInstance* instance) {
    // While the flag is set, a later instance's skeleton is ignored.
    if (m_ragDollsPrepared != 0) {
        return;
    }
    for (RagDollSlot& slot : m_ragDolls) {
        slot.ragDoll->Build(instance);
    }
    m_ragDollsPrepared = 1;
}

void CDynamicsManager::IgnoreRagDollCollisions(CRagDollDynObject* ragDoll) {
    for (const RagDollSlot& slot : m_ragDolls) {
        if (slot.inUse != 0 && slot.ragDoll != ragDoll) {
            ragDoll->IgnoreCollisionsWithRagDoll(slot.ragDoll);
        }
    }
}

void CDynamicsManager::SeparateRagDolls(CRagDollDynObject* ragDoll) {
    FVEC3 here;
    ragDoll->GetRootPositionXZ(here);
    for (const RagDollSlot& slot : m_ragDolls) {
        if (slot.inUse == 0 || slot.ragDoll == ragDoll) {
            continue;
        }
        FVEC3 there;
        slot.ragDoll->GetRootPositionXZ(there);
        const float dx = there.x - here.x;
        const float dz = there.z - here.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance >= dynamics_manager_ragdolls::kSeparationDistance) {
            continue;
        }
        // Points from the given doll to the other one, which alone is pushed. Offsets of 30 and 40
        // give distance 50, direction (0.6, 0, 0.8) and a force of (3, 0, 4). Dolls at the same
        // spot get a zero vector, which avoids a division by zero.
        const FVEC3 direction = distance > 0.0f ? FVEC3{dx / distance, 0.0f, dz / distance} : FVEC3{};
        slot.ragDoll->AddForceToAll(Vec3Scale(direction, dynamics_manager_ragdolls::kSeparationForce));
    }
}
