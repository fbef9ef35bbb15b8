/*
 * Moves named soldiers back and forth between an animated instance and a rag-doll borrowed from
 * the dynamics manager's pool. Place creates a soldier with its instance, Command leads to Take
 * and Drop, and Print reports whichever form is current. A soldier's ragDoll and slot change
 * together: Take sets both, while Drop, or another soldier's evicting Take, resets them to null
 * and -1. Lookup creation is on from construction until FinishLoading, so soldiers are to be
 * placed between the two.
 */
#include "RagDollScenario.h"

#include <cstdio>

#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/JointTable.h"
#include "world/EnvInstance.h"

namespace owdyn_ragdoll {

namespace ragdoll_scenario {

// The soldier's settings when it hands its body to a rag-doll.
constexpr uint32_t kSoldierCollisionMask = 113;
constexpr uint32_t kInstanceStateRagDollClear = 0x8;

}  // namespace ragdoll_scenario

// Place expects an instance to have its rag-doll lookups once it is created, so they are enabled
// before a soldier can exist.
SoldierSet::SoldierSet() : m_skeleton(owdyn_soldier::SoldierNodes()) { SetRagDollLookupsEnabled(1); }

// After an explicit Clear the list is empty, so this second call does nothing.
SoldierSet::~SoldierSet() { Clear(); }

// A soldier's rag-doll is released before its instance is deleted, because Drop still reads the
// instance's position. The shared tables are purged only once the last instance is gone.
void SoldierSet::Clear() {
    for (std::unique_ptr<Soldier>& soldier : m_soldiers) {
        if (soldier->ragDoll != nullptr) {
            Drop(*soldier, false, false);
        }
        soldier->instance->Detach();
        DeleteAnimInstance(&soldier->instance);
    }
    // The list is emptied only at the end, so this still tells whether there were soldiers.
    // Without them the global tables are left alone.
    if (!m_soldiers.empty()) {
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        CRagDollDynObject::FreeLookupMemory();
    }
    m_soldiers.clear();
}

bool SoldierSet::UseModel(CEnvObject* model) {
    if (model == nullptr) {
        return false;
    }
    m_model = model;
    return true;
}

bool SoldierSet::Place(const std::string& name, const FVEC3& at) {
    if (Find(name) != nullptr) {
        return false;
    }
    auto soldier = std::make_unique<Soldier>();
    soldier->name = name;
    soldier->instance = NewAnimInstance(nullptr, 0);
    if (soldier->instance == nullptr) {
        return false;
    }
    CEnvObject* skeleton = m_model != nullptr ? m_model : m_skeleton.Root();
    soldier->instance->Create(0, skeleton, nullptr, nullptr, at, FVEC3{}, name.c_str());
    if (m_zone != nullptr) {
        m_zone->AddChild(soldier->instance);
    }
    // Missing lookups only give a warning: the soldier is still placed and the call returns true.
    if (soldier->instance->ragDollLookups == nullptr) {
        std::fprintf(stderr, "owdyn: soldier %s has no rag-doll lookups\n", name.c_str());
    }
    // Soldiers are held by pointer so that their addresses stay the same when the vector grows.
    // Take gives such an address to the rag-doll pool as the owner and later gets it back.
    m_soldiers.push_back(std::move(soldier));
    return true;
}

void SoldierSet::FinishLoading() { SetRagDollLookupsEnabled(0); }

bool SoldierSet::Has(const std::string& name) const {
    for (const std::unique_ptr<Soldier>& soldier : m_soldiers) {
        if (soldier->name == name) return true;
    }
    return false;
}

SoldierSet::Soldier* SoldierSet::Find(const std::string& name) {
    for (std::unique_ptr<Soldier>& soldier : m_soldiers) {
        if (soldier->name == name) return soldier.get();
    }
    return nullptr;
}

// Does nothing when the soldier already has a rag-doll or there is no manager. With evict set it
// may take one from another soldier; otherwise it settles for a free one.
void SoldierSet::Take(Soldier& soldier, bool evict, const FVEC3& velocity) {
    if (soldier.ragDoll != nullptr || g_pDynamicsManager == nullptr) {
        return;
    }
    int slot = -1;
    void* previous = nullptr;
    // The soldier's address is registered as the slot's owner. On an eviction the former owner
    // comes back in previous, and as only Soldier pointers are passed from here, it is cast back
    // to one below; on the free path it stays null.
    CRagDollDynObject* doll = evict ? g_pDynamicsManager->TakeRagDoll(&slot, &soldier, &previous)
                                    : g_pDynamicsManager->TakeFreeRagDoll(&slot, &soldier);
    if (doll == nullptr) {
        std::printf("%s: no free rag-doll\n", soldier.name.c_str());
        return;
    }
    if (previous != nullptr) {
        // The soldier that had it lets it go first.
        auto* loser = static_cast<Soldier*>(previous);
        std::printf("%s: rag-doll %d taken from %s\n", soldier.name.c_str(), slot, loser->name.c_str());
        FVEC3 point;
        loser->instance->GetPosition(point);
        // The loser's slot is not returned to the manager as Drop would do, because it already
        // belongs to the new soldier.
        loser->ragDoll->Release(point);
        loser->ragDoll = nullptr;
        loser->slot = -1;
    }
    soldier.ragDoll = doll;
    soldier.slot = slot;
    soldier.instance->stateFlags &= ~ragdoll_scenario::kInstanceStateRagDollClear;
    doll->TakeOver(soldier.instance);
    // Velocity, collision mask and flags are set after TakeOver, so that it cannot overwrite them.
    doll->SetLinearVelocity(velocity);
    doll->SetCollisionMask(ragdoll_scenario::kSoldierCollisionMask);
    // The evictable bit is cleared first because a pooled rag-doll may still carry it from an
    // earlier use. Only "take" sets it again; "takefree" leaves it off.
    const uint32_t flags = doll->GetFlags() & ~CRagDollDynObject::kFlagEvictable;
    doll->SetFlags(flags | (evict ? CRagDollDynObject::kFlagEvictable : 0u));
}

// Ends a soldier's use of its rag-doll, either by handing the body back to the animation or by a
// plain release. A soldier without one is left as it is, so a repeated call is harmless.
void SoldierSet::Drop(Soldier& soldier, bool withPose, bool handBack) {
    if (soldier.ragDoll == nullptr) {
        return;
    }
    FVEC3 point;
    soldier.instance->GetPosition(point);
    if (handBack) {
        // It gets up where its pelvis lies (the zone under the pelvis becomes its parent): the
        // handed-back root key stands that high above the ground found there, so the instance
        // goes onto that ground point.
        soldier.ragDoll->GetRootPositionXZ(point);
        // Converts the pelvis height from metres to world units: 0.95 becomes 95.
        point.y = plat::PhysBodyGetPosition(soldier.ragDoll->GetBody(CRagDollDynObject::BODY_PELVIS)).y * 100.0f;
        // The same point goes in at pelvis height and is used afterwards as the ground point, by
        // SetPosition and by the printed line, so it must not be replaced with a copy.
        soldier.ragDoll->HandBack(point, withPose ? 1 : 0, 1);
        if (withPose) {
            soldier.instance->SetPosition(point, 0);
        }
    } else {
        soldier.ragDoll->Release(point);
    }
    std::printf("%s: %s, ground at %.1f\n", soldier.name.c_str(),
                handBack ? (withPose ? "pose handed back" : "handed back without the pose") : "released",
                static_cast<double>(point.y));
    if (g_pDynamicsManager != nullptr) {
        // The slot goes back to the pool only after the rag-doll has let go of the instance, and
        // before the number is reset to -1.
        g_pDynamicsManager->ReleaseRagDoll(soldier.slot);
    }
    soldier.ragDoll = nullptr;
    soldier.slot = -1;
}

// An unknown name returns false just like an unknown word. A known command with nothing to act on,
// such as "force" on an animated soldier, still returns true.
bool SoldierSet::Command(const std::string& what, const std::string& name, const FVEC3& a) {
    Soldier* soldier = Find(name);
    if (soldier == nullptr) {
        return false;
    }
    if (what == "takefree" || what == "take") {
        // The vector is the velocity the rag-doll starts with.
        Take(*soldier, what == "take", a);
    } else if (what == "force" || what == "headforce") {
        if (soldier->ragDoll != nullptr) {
            if (what == "force") soldier->ragDoll->AddForceToAll(a);
            if (what == "headforce") soldier->ragDoll->AddForce(a);
        }
    } else if (what == "handback") {
        // A nonzero a.x hands the pose back too.
        Drop(*soldier, a.x != 0.0f, true);
    } else if (what == "release") {
        Drop(*soldier, false, false);
    } else {
        return false;
    }
    return true;
}

void SoldierSet::Print(int now) const {
    for (const std::unique_ptr<Soldier>& soldier : m_soldiers) {
        const CRagDollDynObject* doll = soldier->ragDoll;
        // Without a rag-doll the instance holds the position; with one, the pelvis body does, in
        // metres.
        if (doll == nullptr) {
            FVEC3 at;
            soldier->instance->GetPosition(at);
            std::printf("t=%5d %-10s animated at %8.1f %8.1f %8.1f\n", now, soldier->name.c_str(),
                        static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
            continue;
        }
        const plat::PhysVec3 p = plat::PhysBodyGetPosition(doll->GetBody(CRagDollDynObject::BODY_PELVIS));
        const uint32_t flags = doll->GetFlags();
        std::printf("t=%5d %-10s rag-doll %d pos %8.1f %8.1f %8.1f heading %6.1f%s%s%s flags 0x%x%s%s%s contacts %d\n",
                    now, soldier->name.c_str(), soldier->slot, static_cast<double>(p.x * 100.0f),
                    static_cast<double>(p.y * 100.0f), static_cast<double>(p.z * 100.0f),
                    static_cast<double>(doll->GetHeading()), doll->IsOnGround() != 0 ? " on-ground" : "",
                    doll->IsAtRest() != 0 ? " at-rest" : "", doll->IsRootAxisDown() != 0 ? " root-axis-down" : "",
                    flags, (flags & CRagDollDynObject::kFlagStepLimited) != 0 ? " step-limited" : "",
                    (flags & CRagDollDynObject::kFlagOnVehicle) != 0 ? " on-vehicle" : "",
                    (flags & CRagDollDynObject::kFlagEvictable) != 0 ? " evictable" : "", doll->GetContactCount());
    }
}

}  // namespace owdyn_ragdoll
