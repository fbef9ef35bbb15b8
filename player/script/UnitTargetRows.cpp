// The unit target rows: a level tells its units whom to attack, where to look and what to go to,
// manages their alertness and what they remember of enemies, and switches and reads the detection
// monitor (the game-wide alarm). The monitor's script flag, which the movie events save and
// restore, is set and cleared here too.
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "ai/AIBrain.h"
#include "ai/DetectionMonitor.h"
#include "media/sound/Sound.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "player/GameScriptOperations.h"
#include "player/LocalPlayer.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptRows.h"
#include "player/script/UnitRowHelpers.h"
#include "world/NoiseEventManager.h"
#include "world/WaypointManager.h"

using unitrows::ChangeAction;

namespace unittargetrows {

// The values UnitMakeNoise puts into its noise request and its sound call.
constexpr uint32_t kNoiseDuration = 4000;
constexpr int32_t kNoiseForced = 2;
constexpr float kNoiseSoundFollow = 0.25f;
constexpr int32_t kNoisePriority = 7;
constexpr int32_t kMostFollowers = 3;
// The recognition from which a remembered target counts as seen.
constexpr float kSighting = 1.0f;

// The player's unit is attacked: the monitor notes when.
void NoteAttackOn(const CHLO* target) {
    // Only the unit of the first local player counts. The null test on the target also keeps a
    // null from matching when that player controls no unit.
    if (target == nullptr || target != g_localPlayers[0].controlledUnit || g_pDetectionMonitor == nullptr) return;
    g_pDetectionMonitor->lastHostileSightingTime = GameMilliseconds();
    g_pDetectionMonitor->sightingWord = 1;
}

// The unit takes the target as a seen target and as its primary target.
void TakeTarget(CHLOUnit& unit, CHLO* target, int32_t word) {
    unit.AddSeenTarget(target, word);
    unit.SetPrimaryTarget(target);
}

// The range, in milliseconds, of the random wait UnitAttackFor puts before the first shot.
constexpr int32_t kFireDelayLeast = 500;
constexpr int32_t kFireDelayMost = 2000;
constexpr int32_t kCallOffSignal = 188;

// The engage word: a soldier's aiming reads it (he aims at his primary target with the alarm
// off), and so do the comrades who hear him fire and the companion who follows him.
void SetEngaged(CHLOUnit& unit, int32_t on) { unit.EngagedWord = on; }

// Rows 473 and 391: the unit turns on the spot to face the target.
void SetFaceTarget(int32_t id, int32_t targetId) {
    CHLOUnit* unit = unitrows::Unit(id);
    CHLO* target = unitrows::Object(targetId);
    if (unit == nullptr || target == nullptr) return;
    // The target is stored before the action change. A unit already turning is in the protected
    // action, so a second order swaps its target but does not restart the action or its time
    // stamp.
    unit->FollowTarget = target;
    ChangeAction(*unit, TURN_ON_SPOT_TO_FACE_TARGET, TURN_ON_SPOT_TO_FACE_TARGET, &unitrows::MovementRequests);
}

// The soldiers of a player's active and inactive lists.
template <typename Visit>
void ForEachSoldier(int player, Visit visit) {
    if (g_pHLOManager == nullptr) return;
    for (int which = 0; which < 2; ++which) {
        CHLO* first = which == 0 ? g_pHLOManager->GetActiveList(player, HLOT_SOLDIER)
                                 : g_pHLOManager->GetInactiveList(player, HLOT_SOLDIER);
        for (CHLO* object = first; object != nullptr;) {
            // The next link is read before the visit, so a visit that moves the object to another
            // list cannot lead the walk astray.
            CHLO* next = object->Next;
            if (CHLOUnit* unit = unitrows::AsUnit(object)) visit(*unit);
            object = next;
        }
    }
}

void SetMinimumAlertness(CHLOUnit& unit, int32_t level) {
    // The floor is written first, then the current level is brought up to it if needed. With level
    // 3, a unit at 1 is asked to go to 3, while a unit at 4 stays at 4.
    unit.MinAlertness = level;
    if (unit.Alertness < level) unit.SetAlertness(level, 0);
}

// A soldier or dog stands down from the alarm.
void StandDown(CHLOUnit& unit) {
    if (unit.HasWeapon()) {
        // The current item need not be an inventory object, hence the test. Both words are zeroed
        // so that a trigger held during the alarm does not stay pressed.
        if (CHLOInventory* item = AsInventory(unit.GetCurrentItem())) item->triggerPressed = item->usedFlag = 0;
    }
    // The brain drops its current behaviour before the hold is set. No extra steps are passed, so
    // this action change sends no movement requests.
    if (unit.Brain != nullptr) unit.Brain->ClearCurrentBehaviour();
    ChangeAction(unit, HOLD_POSITION, HOLD_POSITION, nullptr);
}

}  // namespace unittargetrows

using namespace unittargetrows;

// This word lives in the script's game words, apart from the alarmOn field that
// DetectionMonitorEnable writes, so it can be set even when no monitor exists.
void script::DetectionMonitorSetFlag() { g_scriptGameWords.detectionMonitor = 1; }
void script::DetectionMonitorClearFlag() { g_scriptGameWords.detectionMonitor = 0; }

OwHLO* script::UnitSetLinkedUnit(int32_t unit, int32_t enemy) {
    CHLOUnit* found = unitrows::Unit(unit);
    CHLO* other = unitrows::Object(enemy);
    if (found == nullptr || other == nullptr) return nullptr;
    // An object that is not a unit stores null here and so removes the link, though its handle is
    // still returned.
    found->NearestEnemy = unitrows::AsUnit(other);
    return ToScript(other);
}

OwHLO* script::UnitGetLinkedUnit(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    return found != nullptr ? ToScript(found->NearestEnemy) : nullptr;
}

uint32_t script::UnitGetValue(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    return found != nullptr ? found->LastSawEnemyTime : 0;
}

// The unit follows the leader in the first free of its three follower places; without a leader it
// keeps where it stands as its base.
void script::UnitSetFollowLeader(int32_t unit, int32_t leader) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr) return;
    // An identifier that names no soldier gives null, which means leaving the present leader; a
    // soldier named as his own leader is refused below with nothing changed.
    CHLOGrunt* newLeader = unitrows::Grunt(leader);
    if (newLeader == soldier) return;
    if (newLeader == nullptr) soldier->SetBasePlacement();
    // The old place is emptied before a new one is sought. Naming the same leader again therefore
    // takes one place, not two.
    if (CHLOGrunt* old = soldier->Leader) {
        for (CHLOGrunt*& slot : old->Followers)
            if (slot == soldier) slot = nullptr;
    }
    soldier->Leader = newLeader;
    if (newLeader == nullptr) return;
    // The Leader link must already be set here, since the refresh concerns the new leader.
    soldier->RefreshLeaderHeading(1);
    for (CHLOGrunt*& slot : newLeader->Followers) {
        if (slot == nullptr) {
            slot = soldier;
            return;
        }
    }
}

// The unit's kind chooses the way to go: a vehicle gets a destination, while a soldier or dog gets
// the move that fits the target's kind. Other unit kinds, missing objects and a soldier target on
// a ladder answer 0.
int32_t script::UnitTarget(int32_t unit, int32_t target) {
    CHLOUnit* found = unitrows::Unit(unit);
    CHLO* other = unitrows::Object(target);
    if (found == nullptr || other == nullptr) return 0;
    if (found->Type == HLOT_VEHICLE) {
        // The vehicle is given the point where the target stands at this call, not the target
        // itself.
        FVEC3 at;
        other->GetPosition(&at);
        found->SetDestination(&at);
        return 1;
    }
    if (found->Type != HLOT_SOLDIER && found->Type != HLOT_ANIMAL) return 0;
    if (const CHLOGrunt* soldier = AsGrunt(other)) {
        if (soldier->IsOnLadder()) return 0;
        return CHLOUnit::MoveToUnit(const_cast<CHLOGrunt*>(soldier), found);
    }
    if (CHLOAnimal* dog = CHLOAnimal::AsAnimal(other)) return CHLOUnit::MoveToDog(dog, found);
    return CHLOUnit::MoveToHLO(other, found);
}

int32_t script::UnitMakeNoise(int32_t unit, int32_t soundEvent, float radius, int32_t kind, float x, float y, float z) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found == nullptr) return 0;
    // One call does two jobs: the request tells the game's units about the noise, and the sound
    // call lets the player hear it. Both use the point passed in, not the unit's own position.
    NoiseEventRequest noise;
    noise.x = x, noise.y = y, noise.z = z;
    noise.duration = kNoiseDuration;
    noise.radius = radius;
    noise.source = found;
    noise.kind = kind;
    noise.forced = kNoiseForced;
    found->MakeNoise(noise);
    // The noise has been made by now, so a 0 from here means only that no sound was started.
    if (g_pSoundManager == nullptr) return 0;
    const FVEC3 at{x, y, z};
    // The sound's distance is a quarter of the noise radius: a radius of 800 passes 200.
    return g_pSoundManager->PlaySound3D(found->SoundBank, soundEvent, &at, radius * kNoiseSoundFollow, 0, kNoisePriority);
}

OwHLO* script::UnitSetFlag(int32_t unit, int32_t on) {
    CHLOUnit* found = unitrows::Unit(unit);
    if (found != nullptr) found->HoldFireWord = on != 0 ? 1 : 0;
    return ToScript(found);
}

void script::UnitAttack(int32_t unit, int32_t target) {
    CHLOUnit* found = unitrows::Unit(unit);
    CHLO* other = unitrows::Object(target);
    if (found == nullptr || other == nullptr) return;
    // The target is taken first, then the order is recorded. EngagedWord is left as it was, unlike
    // in UnitAttackFor, which sets it as well.
    TakeTarget(*found, other, 0);
    found->AttackOrderWord = 1;
    found->AttackOrderTarget = other;
    NoteAttackOn(other);
}

void script::DetectionMonitorEnable(int32_t on) {
    CDetectionMonitor* monitor = g_pDetectionMonitor;
    if (monitor == nullptr) return;
    // The start time is stamped only on the step from 0 to 1, so switching on an alarm that
    // already runs keeps its first start time.
    if (monitor->alarmOn == 0 && on == 1) monitor->alarmStartTime = GameMilliseconds();
    monitor->alarmOn = on;
}

// A higher level is always taken; a lower one only when forced with exactly 1.
void script::SetAlarmLevel(int32_t level, int32_t force) {
    CDetectionMonitor* monitor = g_pDetectionMonitor;
    if (monitor == nullptr) return;
    // With the alarm at 2, an unforced 1 or 2 returns here, 3 is taken, and 1 is taken when force
    // is 1.
    if (level <= monitor->alarmLevel && force != 1) return;
    if (level == 0) {
        // Dropping to level 0 also clears how conspicuous the player's soldier is; a controlled
        // unit that is no soldier is skipped.
        if (CHLOGrunt* player = AsGrunt(g_localPlayers[0].controlledUnit)) player->Conspicuousness = 0;
    }
    monitor->alarmLevel = level;
}

int32_t script::DetectionMonitorIsEnabled() { return g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmOn : 0; }
int32_t script::GetAlarmLevel() { return g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmLevel : 0; }

// Stands down the soldiers and dogs on every player's active lists; inactive ones are not visited.
// The monitor's alarmOn and alarmLevel are not written here, so a level that wants them reset must
// use their own rows.
void script::GruntsCancelAlarm() {
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (const int type : {HLOT_SOLDIER, HLOT_ANIMAL}) {
            for (CHLO* object = g_pHLOManager->GetActiveList(player, type); object != nullptr;) {
                // Read before StandDown for the same reason as in ForEachSoldier.
                CHLO* next = object->Next;
                if (CHLOUnit* unit = unitrows::AsUnit(object)) StandDown(*unit);
                object = next;
            }
        }
    }
    // Noises go last, once the units have stood down, so that events from before the cancel are
    // not left for them to react to.
    if (g_pNoiseEventManager != nullptr) g_pNoiseEventManager->Clear();
}

void script::UnitClearThreats(int32_t unit) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->ClearThreats();
}

void script::UnitSetScriptValueA(int32_t unit, int32_t value) {
    // The value is stored as given, not reduced to 0 or 1 as UnitSetFlag does.
    if (CHLOUnit* found = unitrows::Unit(unit)) found->IgnoreTargetsWord = value;
}
void script::UnitSetScriptValueB(int32_t unit, int32_t value) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->PerceptionOff = value;
}
int32_t script::UnitGetScriptValueB(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    return found != nullptr ? found->PerceptionOff : 0;
}
void script::UnitSetWordIfUnit(int32_t unit, int32_t value) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->LightingWord = value;
}

int32_t script::UnitHasSeenTarget(int32_t unit, int32_t other) {
    const CHLOUnit* found = unitrows::Unit(unit);
    const CHLO* target = unitrows::Object(other);
    if (found == nullptr || target == nullptr) return 0;
    // A target may be in the list while still being recognised: an entry at 0.9 does not count,
    // one at 1.0 does.
    for (const SeenTarget& seen : found->SeenTargets)
        if (seen.target == target && seen.recognition >= kSighting) return 1;
    return 0;
}

// Both rows share one order and one field, FollowTarget, so the later call replaces the target of
// the earlier one.
void script::UnitSetEscortTarget(int32_t unit, int32_t target) { SetFaceTarget(unit, target); }
void script::UnitSetTarget(int32_t unit, int32_t target) { SetFaceTarget(unit, target); }

void script::UnitClearEscortTarget(int32_t unit) {
    // Only the target is dropped; the unit's action is not changed here.
    if (CHLOUnit* found = unitrows::Unit(unit)) found->FollowTarget = nullptr;
}
void script::UnitClearTarget(int32_t unit) { UnitClearEscortTarget(unit); }

void script::UnitSetMinAlertness(int32_t unit, int32_t level) {
    if (CHLOUnit* found = unitrows::Unit(unit)) SetMinimumAlertness(*found, level);
}

void script::UnitSetAlertness(int32_t unit, int32_t level) {
    // This changes the current level and leaves the floor in MinAlertness alone;
    // UnitSetMinAlertness is the row that moves the floor.
    if (CHLOUnit* found = unitrows::Unit(unit)) found->SetAlertness(level, 0);
}

int32_t script::UnitGetAlertness(int32_t unit) {
    const CHLOUnit* found = unitrows::Unit(unit);
    // A missing unit answers the same as a sleeping one, so a level cannot tell the two apart by
    // this value.
    return found != nullptr ? found->Alertness : SLEEPING;
}

void script::UnitRaiseAlertness(int32_t unit) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->RaiseAlertness();
}

void script::UnitLowerAlertness(int32_t unit) {
    if (CHLOUnit* found = unitrows::Unit(unit)) found->LowerAlertness();
}

// The fullest of the attack orders: it takes the target, records the order, engages the unit, and
// adds an aiming joint for soldiers and a random wait before firing.
void script::UnitAttackFor(int32_t unit, int32_t target, int32_t joint) {
    CHLOUnit* found = unitrows::Unit(unit);
    CHLO* other = unitrows::Object(target);
    if (found == nullptr || other == nullptr) return;
    TakeTarget(*found, other, 1);
    found->AttackOrderWord = 1;
    found->AttackOrderTarget = other;
    SetEngaged(*found, 1);
    if (CHLOGrunt* soldier = AsGrunt(found)) soldier->TargetJoint = joint;
    // The wait is added to the game clock: an order given at 10000 ms yields a time between 10500
    // and 12000, so units ordered together do not all fire at once.
    found->FireDelayTime = GameMilliseconds() + static_cast<uint32_t>(RandIntRange(kFireDelayLeast, kFireDelayMost));
    NoteAttackOn(other);
}

// Firing at a point: the soldier aims and fires at the point instead of a target.
void script::UnitAttackWaypoint(int32_t unit, int32_t waypoint) {
    const FVEC3* at = unitrows::WaypointPosition(waypoint);
    if (at == nullptr) return;
    // The position is handed on as three floats starting at x, which relies on x, y and z lying
    // next to each other in FVEC3.
    UnitAttackPoint(unit, &at->x);
}

void script::UnitAttackPoint(int32_t unit, const float* position) {
    CHLOGrunt* soldier = unitrows::Grunt(unit);
    if (soldier == nullptr || position == nullptr) return;
    // This flag marks the order as one against a point; the point, the order word and the engage
    // word follow.
    soldier->GruntFlags2 |= GRUNTF2_ATTACKPOINT;
    soldier->AttackPoint = FVEC3{position[0], position[1], position[2]};
    soldier->AttackOrderWord = 1;
    SetEngaged(*soldier, 1);
    // A hold set earlier through UnitSetFlag is lifted, as it would conflict with the order to
    // fire.
    soldier->HoldFireWord = 0;
}

// Raises every soldier's minimum to the level; a minimum already higher stays.
void script::AllUnitsSetAlertness(int32_t level) {
    for (int player = 0; player < kHLOPlayers; ++player) {
        ForEachSoldier(player, [level](CHLOUnit& unit) {
            // The test keeps higher floors: with level 2, a minimum of 1 becomes 2 and a minimum
            // of 3 stays. Inactive soldiers are included, dogs are not.
            if (unit.MinAlertness < level) SetMinimumAlertness(unit, level);
        });
    }
}

// Sets every soldier's minimum of one player, lowering it too.
void script::PlayerUnitsSetAlertness(int32_t player, int32_t level) {
    // The player number picks the object lists, so one outside the range is reported and dropped
    // before any lookup.
    if (player < 0 || player >= kHLOPlayers) {
        DebugMessage("PlayerUnitsSetAlertness: player %d refused (players 0 to %d)", player, kHLOPlayers - 1);
        return;
    }
    // Lowering moves only the floor: a soldier with minimum 3 and alertness 3 given level 1 ends
    // with minimum 1 and alertness still 3.
    ForEachSoldier(player, [level](CHLOUnit& unit) { SetMinimumAlertness(unit, level); });
}

void script::DetectionMonitorSetAttackTime(uint32_t time) {
    if (g_pDetectionMonitor == nullptr) return;
    // Writes the same two fields as NoteAttackOn, but with a time the level chooses.
    g_pDetectionMonitor->lastHostileSightingTime = time;
    g_pDetectionMonitor->sightingWord = 1;
}

void script::UnitClearAttackOrder(int32_t unit) {
    // Only the order word is cleared; AttackOrderTarget and EngagedWord stay, and UnitDisengage
    // clears the latter.
    if (CHLOUnit* found = unitrows::Unit(unit)) found->AttackOrderWord = 0;
}

void script::UnitEngage(int32_t unit, int32_t target) {
    CHLOUnit* found = unitrows::Unit(unit);
    CHLO* other = unitrows::Object(target);
    if (found == nullptr || other == nullptr) return;
    // Engages without an attack order: AttackOrderWord and AttackOrderTarget keep their values.
    TakeTarget(*found, other, 0);
    SetEngaged(*found, 1);
}

void script::UnitDisengage(int32_t unit) {
    if (CHLOUnit* found = unitrows::Unit(unit)) SetEngaged(*found, 0);
}

// A handler's guard dog is the dog that follows him (row 154 gives a dog the object it follows):
// the handler signals (action 188) and the dog stops its attack and lets its victim go.
void script::DogCallOff(int32_t handler) {
    CHLOUnit* found = unitrows::Unit(handler);
    if (found == nullptr || g_pHLOManager == nullptr) return;
    for (int32_t player = 0; player < kHLOPlayers; ++player) {
        // Every player's active dogs are searched, and the first that follows the handler ends the
        // search. The loop can read Next afterwards because it returns straight after the only
        // step that changes a dog.
        for (CHLO* object = g_pHLOManager->GetActiveList(player, HLOT_ANIMAL); object != nullptr; object = object->Next) {
            CHLOAnimal* dog = CHLOAnimal::AsAnimal(object);
            if (dog == nullptr || dog->FollowTarget != found) continue;
            // The signal is requested only once a dog is found, so a handler without one makes no
            // gesture.
            found->RequestAction(kCallOffSignal);
            dog->CallOff(0);
            return;
        }
    }
}
