// Units that follow another: the order that sets a unit following (it walks to the one it follows,
// or turns to face it when it cannot walk there, and then keeps up), the catch-up switch that
// speeds a follower up with its distance, whether a guard dog is ready with someone to follow, and
// the companion's stop while the mission's state asks for it.
#include "player/script/ScriptRows.h"

#include "Core/DebugMessage.h"
#include "ai/AIBrain.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/FollowBehaviours.h"
#include "objects/HLOAnimal.h"
#include "objects/Unit.h"
#include "player/script/UnitRowHelpers.h"
#include "shell/Mission.h"

namespace followrows {
// The mission state in which the companion may be stopped by the level.
constexpr int32_t kCompanionStoppable = 1;
}  // namespace followrows

void script::UnitSetField(int32_t unit, int32_t value) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->FollowValue = value;
}

void script::UnitFollowHLO(int32_t unit, int32_t hlo, int32_t value) {
    CHLOUnit* follower = unitrows::Unit(unit);
    CHLO* object = unitrows::Object(hlo);
    if (follower == nullptr || object == nullptr) return;
    if (follower->IsAlive() == 0 || unitrows::IsUnconscious(*follower)) return;
    // A unit keeps up only with another unit (its speed follows that unit's distance).
    CHLOUnit* leader = unitrows::AsUnit(object);
    if (leader == nullptr) {
        DebugMessage("UnitFollowHLO: object %d is not a unit; unit %d follows only units", hlo, unit);
        return;
    }
    follower->FollowUnit(leader, value);
}

int32_t script::DogIsReady(int32_t hlo) {
    const CHLOAnimal* dog = unitrows::Dog(hlo);
    if (dog == nullptr || dog->IsAlive() == 0 || unitrows::IsUnconscious(*dog)) return 0;
    return dog->FollowTarget != nullptr ? 1 : 0;
}

// The unit named is only the level's check that its scene is on; the companion is the one stopped.
void script::UnitStopFollowInMission(int32_t unit) {
    if (unitrows::Object(unit) == nullptr || g_pMission == nullptr ||
        g_pMission->state != followrows::kCompanionStoppable) {
        return;
    }
    CHLOUnit* companion = g_pCompanionUnit;
    if (companion == nullptr) return;
    if (companion->Brain != nullptr) {
        if (auto* follow = dynamic_cast<CBehaviourFollowTarget*>(companion->Brain->GetBehaviour(BEHAVIOUR_FOLLOW_TARGET)))
            follow->SetTarget(nullptr);
    }
    brain::CancelMove(*companion);
}
