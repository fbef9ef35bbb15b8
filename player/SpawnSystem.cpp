/*
 * Keeps a pool of units and feeds them into the level at spawn points, each of which wants a
 * certain number alive. Update first settles the dead, then visits the points in turn: too few
 * alive leads to SpawnAt, too many to RetireFrom. Both search by sight tests, which cost
 * visibility rays, so a search stops when the update's ray budget is spent and resumes from the
 * point's scanIndex. Slots tie a unit to its point by index, and liveCount must change whenever
 * that tie does. Save and Restore carry the table, with searches in progress, through a saved
 * game.
 */
#include "player/SpawnSystem.h"

#include <cmath>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "ai/brain/IdleBehaviours.h"
#include "ai/DetectionMonitor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/UnitVisibility.h"
#include "shell/LevelStart.h"
#include "world/WaypointManager.h"

// Starts out null; the free functions at the end of the file take the table as an argument and
// accept null.
SpawnPointTable* g_pSpawnTable = nullptr;

namespace spawnsystem {

// The object flag a pooled unit carries (never left out of the full update).
constexpr uint32_t kSpawnedFlag = 0x8;
// Compared with the unit's current behaviour in RetireFrom to find units free to be called back.
constexpr int32_t kIdleBehaviour = 0;
constexpr int32_t kWalkMode = 2;
constexpr int32_t kRunMode = 3;
// Starting value of the nearest-so-far searches, close to the largest float, so that a real
// squared distance is below it.
constexpr float kFar = 3.0e38f;

// Doubles as the validity test for waypoint indices: null means no manager, or an index outside 0
// to count - 1, and so covers -1.
const FVEC3* WaypointPosition(int32_t waypoint) {
    if (g_pWaypointManager == nullptr || waypoint < 0 || waypoint >= g_pWaypointManager->GetCount()) return nullptr;
    return g_pWaypointManager->GetPosition(waypoint);
}

// A waypoint's direction is its three rotation angles.
FVEC3 WaypointRotation(int32_t waypoint) {
    // The index is not range-checked here. SpawnAt calls this after WaypointPosition has accepted
    // the same index, and a new caller should do likewise.
    const FVEC3* angles = g_pWaypointManager != nullptr ? g_pWaypointManager->GetDirection(waypoint) : nullptr;
    return angles != nullptr ? *angles : FVEC3{0.0f, 0.0f, 0.0f};
}

// Squared, to spare the root; limits compared with it must be squared too. An offset of (3, 4, 0)
// gives 25 for a distance of 5.
float DistanceSq(const FVEC3& a, const FVEC3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The count comes from the object manager and not from the slots, so it is not confined to units
// this table has spawned. Vehicles are not counted.
int32_t CountActiveSoldiersAndDogs() {
    if (g_pHLOManager == nullptr) return 0;
    return g_pHLOManager->CountHLOs(HLOT_SOLDIER, 0x1, -1, 0) + g_pHLOManager->CountHLOs(HLOT_ANIMAL, 0x1, -1, 0);
}

bool IsActive(const CHLO* hlo) { return (hlo->Flags & HLOF_ACTIVE) != 0; }

// Back into the pool: revived at its start and kept out of play. A spare keeps no stuck recovery:
// revival leaves a stuck unit stuck (and its destination at the start it was revived to), so once
// spawned elsewhere its recovery would put it straight back at that start, in play.
void ReturnToPool(CHLOUnit* unit) {
    unit->Reset();
    if (unit->Action == STUCK_WHILST_ROUTING) unit->SetAction(1, HOLD_POSITION);
    unit->StuckTime = 0.0f;
    // Being inactive is what makes a unit a spare: SpawnAt picks from inactive units alone.
    unit->Activate(0);
}

void SendEvent(int code, int32_t first, int32_t second, int words) {
    LevelEventBlock block(code);
    block[0] = first;
    // The second word is written only when asked for; EvUnitRetired passes one word, so its second
    // argument is ignored.
    if (words > 1) block[1] = second;
    block.Send();
}

}  // namespace spawnsystem

using namespace spawnsystem;

// Forgets points and slots without touching the units themselves: one that is in play stays there,
// and has to be given to AddUnit again to be pooled.
void SpawnPointTable::Reset() {
    for (SpawnPoint& point : points) point = SpawnPoint{};
    for (SpawnSlot& slot : slots) slot = SpawnSlot{};
    raysThisUpdate = 0;
    nextPoint = 0;
    unitCap = kDefaultUnitCap;
}

SpawnPoint* SpawnPointTable::FindPoint(int32_t waypoint) {
    // Free entries carry waypoint -1, so without this test a search for -1 would return the first
    // free entry as if it were a real point.
    if (waypoint == -1) return nullptr;
    for (SpawnPoint& point : points) {
        if (point.waypoint == waypoint) return &point;
    }
    return nullptr;
}

const SpawnPoint* SpawnPointTable::FindPoint(int32_t waypoint) const {
    // The shared search writes nothing, so casting const away here changes no data.
    return const_cast<SpawnPointTable*>(this)->FindPoint(waypoint);
}

SpawnPoint* SpawnPointTable::AddPoint(int32_t waypoint, int32_t kind) {
    if (waypoint == -1) return nullptr;
    // A waypoint has one point at most. An existing one is returned as it is, and the kind passed
    // in is ignored.
    if (SpawnPoint* existing = FindPoint(waypoint)) return existing;
    for (SpawnPoint& point : points) {
        if (point.waypoint != -1) continue;
        point.waypoint = waypoint;
        point.liveCount = 0;
        point.targetCount = 0;
        point.kind = kind;
        point.orderKind = 0;
        point.placeMode = 3;
        point.retireMode = 1;
        // Zero means that no search is under way. It is enough to discard old results, since
        // SpawnAt and RetireFrom clear bestIndex and bestDistanceSq when they start from zero.
        point.scanIndex = 0;
        return &point;
    }
    DebugMessage("SpawnPointTable: no free spawn point for waypoint %d", waypoint);
    return nullptr;
}

void SpawnPointTable::RemovePoint(int32_t waypoint) {
    SpawnPoint* point = FindPoint(waypoint);
    if (point == nullptr) return;
    // Slots refer to points by array index, so the pointer has to be turned into one before they
    // can be compared.
    const int index = static_cast<int>(point - points);
    // Its units stay alive but no longer count for it.
    for (SpawnSlot& slot : slots) {
        if (slot.point == index) {
            slot.point = -1;
            slot.recalled = 0;
        }
    }
    point->waypoint = -1;
    point->liveCount = 0;
    point->targetCount = 0;
    point->kind = 0;
    point->orderKind = 0;
    point->placeMode = 3;
    point->retireMode = 0;
    point->scanIndex = 0;
}

// Leaves liveCount and the order alone, so units already out count against the new target: with 3
// alive and a new target of 1, the next visit begins to retire. False means that the waypoint has
// no point.
bool SpawnPointTable::SetupPoint(int32_t waypoint, int32_t targetCount, int32_t kind, int32_t placeMode,
                                 int32_t retireMode) {
    SpawnPoint* point = FindPoint(waypoint);
    if (point == nullptr) return false;
    point->targetCount = targetCount;
    point->kind = kind;
    point->placeMode = placeMode;
    point->retireMode = retireMode;
    point->scanIndex = 0;
    return true;
}

bool SpawnPointTable::ResetPointCounts(int32_t waypoint, int32_t retireMode) {
    // A target of zero makes the units still alive surplus, and retireMode decides how they leave.
    // The live count itself is not cleared.
    return SetupPoint(waypoint, 0, 0, 3, retireMode);
}

bool SpawnPointTable::SetTargetCount(int32_t waypoint, int32_t count) {
    SpawnPoint* point = FindPoint(waypoint);
    if (point == nullptr) return false;
    point->targetCount = count;
    // scanIndex serves both searches, over points when spawning and over slots when retiring. A
    // new target can switch the point from one to the other, so the old position must not be
    // carried over.
    point->scanIndex = 0;
    return true;
}

bool SpawnPointTable::SetKind(int32_t waypoint, int32_t kind) {
    SpawnPoint* point = FindPoint(waypoint);
    if (point == nullptr) return false;
    // Affects later spawns only; units already out keep the kind stored in their slots.
    point->kind = kind;
    point->scanIndex = 0;
    return true;
}

bool SpawnPointTable::SetOrder(int32_t waypoint, int32_t orderKind, int32_t orderValue) {
    SpawnPoint* point = FindPoint(waypoint);
    if (point == nullptr) return false;
    // Orders are given at the moment of spawning, so units already out keep theirs. orderValue is
    // an object id for order 1 and a waypoint index for order 2; order 0 does not read it.
    point->orderKind = orderKind;
    point->orderValue = orderValue;
    point->scanIndex = 0;
    return true;
}

bool SpawnPointTable::SetPlaceMode(int32_t waypoint, int32_t placeMode) {
    SpawnPoint* point = FindPoint(waypoint);
    if (point == nullptr) return false;
    // Mode 0 spawns at the point's own waypoint only, mode 1 at the first usable point of the same
    // kind, mode 3 at the usable one nearest the player; other values take the one nearest the
    // point's own waypoint.
    point->placeMode = placeMode;
    point->scanIndex = 0;
    return true;
}

bool SpawnPointTable::SetRetireMode(int32_t waypoint, int32_t retireMode) {
    SpawnPoint* point = FindPoint(waypoint);
    if (point == nullptr) return false;
    // Mode 0 removes the unit nearest the player that the camera does not see, mode 1 walks units
    // back home first; with other values surplus units are left in play.
    point->retireMode = retireMode;
    point->scanIndex = 0;
    return true;
}

int32_t SpawnPointTable::GetLiveCount(int32_t waypoint) const {
    const SpawnPoint* point = FindPoint(waypoint);
    // Zero can mean either no such point or a point with none alive.
    return point != nullptr ? point->liveCount : 0;
}

int SpawnPointTable::FindSlot(const CHLOUnit* unit) const {
    if (unit == nullptr) return -1;
    for (int k = 0; k < kSlots; ++k) {
        if (slots[k].unit == unit) return k;
    }
    return -1;
}

namespace {

// Whether the unit's idle behaviour takes up a waypoint patrol of its own after a return.
void SetIdlePatrol(CHLOUnit& unit, int32_t patrol) {
    if (unit.Brain == nullptr) return;
    // Does nothing when the unit has no idle behaviour or one of another class, as the cast then
    // gives null.
    if (auto* idle = dynamic_cast<CBehaviourIdle*>(unit.Brain->GetBehaviour(BEHAVIOUR_IDLE))) idle->SetPatrol(patrol);
}

}  // namespace

void SpawnPointTable::AddUnit(CHLOUnit* unit, int32_t kind) {
    // A unit holds one slot at most, so adding it twice changes nothing. Adding does not take it
    // out of play: while active it belongs to no point and is no spare.
    if (unit == nullptr || FindSlot(unit) >= 0) return;
    for (SpawnSlot& slot : slots) {
        if (slot.unit != nullptr) continue;
        slot = SpawnSlot{};
        slot.unit = unit;
        slot.kind = kind;
        unit->Flags |= kSpawnedFlag;
        // A pooled unit does not go back to a patrol of its own when idle.
        SetIdlePatrol(*unit, 0);
        return;
    }
    DebugMessage("SpawnPointTable: no free slot for unit %d", unit->ID);
}

void SpawnPointTable::RemoveUnit(const CHLOUnit* unit) {
    const int slot = FindSlot(unit);
    if (slot >= 0) slots[slot] = SpawnSlot{};
}

void SpawnPointTable::SetUnitKind(const CHLOUnit* unit, int32_t kind) {
    const int slot = FindSlot(unit);
    // Decides which points may draw the unit once it is a spare; its present point stays the same.
    if (slot >= 0) slots[slot].kind = kind;
}

// g_visibilityRays is a running total, so the cost of a test is the difference around it: 120
// before and 123 after makes 3.
int SpawnPointTable::CountRays(int before) const { return g_visibilityRays - before; }

bool SpawnPointTable::IsUsable(int32_t waypoint) {
    const FVEC3* at = WaypointPosition(waypoint);
    // Range and nearness come first because they add nothing to the ray count taken below.
    if (at == nullptr || IsAnyUnitNear(*at, kNearRadius)) return false;
    const int before = g_visibilityRays;
    // The player's unit is asked only when the camera does not see the waypoint, which saves rays.
    // Without a player unit the camera alone decides.
    const bool seen = isWaypointVisibleFromCamera(waypoint) != 0 ||
                      (m_playerUnit != nullptr && canUnitSeeWaypoint(waypoint, m_playerUnit) != 0);
    raysThisUpdate += CountRays(before);
    return !seen;
}

void SpawnPointTable::LeavePoint(SpawnSlot& slot) {
    // A unit that has already left has point -1, so a second call takes nothing off. That lets
    // ReportDeath and the next UpdateDeadUnits both handle the same death.
    if (slot.point >= 0 && slot.point < kPoints) {
        SpawnPoint& point = points[slot.point];
        point.liveCount -= 1;
        EventLogLine("spawn", "unit %d dead: the point on waypoint %d has %d of %d alive", slot.unit->ID,
                     point.waypoint, point.liveCount, point.targetCount);
    }
    slot.point = -1;
    slot.recalled = 0;
}

void SpawnPointTable::ReportDeath(const CHLOUnit* unit) {
    const int index = unit != nullptr ? FindSlot(unit) : -1;
    // Frees the place in the count at once; the body is left to UpdateDeadUnits.
    if (index >= 0) LeavePoint(slots[index]);
}

void SpawnPointTable::UpdateDeadUnits() {
    for (SpawnSlot& slot : slots) {
        CHLOUnit* unit = slot.unit;
        if (unit == nullptr || unit->Life > 0.0f) continue;
        LeavePoint(slot);
        // The body stays where it fell until it has been taken out of play.
        if (!IsActive(unit)) ReturnToPool(unit);
    }
}

void SpawnPointTable::Update() {
    UpdateDeadUnits();
    m_playerUnit = nullptr;
    m_playerPosition = FVEC3{0.0f, 0.0f, 0.0f};
    // Read afresh on each update, since the controlled unit may change or be gone. Without one,
    // distances are measured from the origin and the player's sight test is skipped.
    CHLO* player = g_localPlayers[0].controlledUnit;
    if (player != nullptr && player->IsUnit()) {
        m_playerUnit = static_cast<CHLOUnit*>(player);
        m_playerUnit->GetPosition(&m_playerPosition);
    }
    raysThisUpdate = 0;

    int index = nextPoint >= 0 && nextPoint < kPoints ? nextPoint : 0;
    // The budget is checked between tests, not within them, so the last test may run a little over
    // it.
    while (index < kPoints && raysThisUpdate < kRaysPerUpdate) {
        SpawnPoint& point = points[index];
        if (point.waypoint != -1) {
            // Taken before RetireFrom, which may lower liveCount. With 4 alive and a target of 3,
            // a removal makes them equal, but the recall loop below still sees a surplus on this
            // visit and leaves walking units alone.
            const bool surplus = point.liveCount > point.targetCount;
            if (surplus) {
                RetireFrom(index);
            } else if (point.liveCount < point.targetCount &&
                       GameMilliseconds() > point.lastSpawnTime + kSpawnIntervalMs &&
                       CountActiveSoldiersAndDogs() < unitCap) {
                // The cap is strict: at a cap of 20 with 20 active, nothing spawns until one goes.
                SpawnAt(index);
            }
            // A unit walked back from a point that wants it again heads for the player. While the
            // point still has too many, its walk back goes on.
            if (!surplus) {
                for (SpawnSlot& slot : slots) {
                    if (slot.point != index || slot.recalled != 1 || slot.unit == nullptr) continue;
                    slot.recalled = 0;
                    slot.unit->MoveTo(&m_playerPosition, 0xFFFF, 0);
                }
            }
        }
        // When the budget ran out, the index stays, so the next update comes back to this point
        // and continues its search before moving on.
        if (raysThisUpdate < kRaysPerUpdate) ++index;
    }
    nextPoint = index >= kPoints ? 0 : index;
}

// Works in two stages: a search for a place, which may stretch over several updates, then the
// choice of a spare and its setup. The second stage is not reached while the search is unfinished.
void SpawnPointTable::SpawnAt(int index) {
    SpawnPoint& point = points[index];
    if (point.scanIndex == 0) {
        point.bestIndex = -1;
        point.bestDistanceSq = kFar;
    }
    if (point.placeMode == 0) {
        // Leaves scanIndex at zero, so the test is made anew on each visit.
        if (IsUsable(point.waypoint)) point.bestIndex = index;
    } else {
        FVEC3 reference = m_playerPosition;
        if (point.placeMode != 3) {
            const FVEC3* own = WaypointPosition(point.waypoint);
            if (own != nullptr) reference = *own;
        }
        int candidate = point.scanIndex;
        for (; candidate < kPoints; ++candidate) {
            // Update calls in only with budget left, so at least the first candidate is tried. A
            // stop therefore never leaves candidate at 0, which would be taken for a finished
            // search.
            if (raysThisUpdate >= kRaysPerUpdate) break;
            const SpawnPoint& other = points[candidate];
            if (other.waypoint == -1 || other.kind != point.kind) continue;
            const FVEC3* at = WaypointPosition(other.waypoint);
            if (at == nullptr) continue;
            if (point.placeMode == 1) {
                if (IsUsable(other.waypoint)) {
                    point.bestIndex = candidate;
                    // Counts as having reached the end, so scanIndex returns to zero and the spawn
                    // goes ahead in this same call.
                    candidate = kPoints;
                    break;
                }
                continue;
            }
            const float distance = DistanceSq(*at, reference);
            // Distance is compared before sight because it costs no rays: with a best of 100, a
            // candidate at 144 is dropped untested.
            if (point.bestIndex >= 0 && distance >= point.bestDistanceSq) continue;
            if (IsUsable(other.waypoint)) {
                point.bestIndex = candidate;
                point.bestDistanceSq = distance;
            }
        }
        point.scanIndex = candidate >= kPoints ? 0 : candidate;
        if (point.scanIndex != 0) return;
    }
    if (point.bestIndex < 0 || point.bestIndex >= kPoints) return;
    const SpawnPoint& chosen = points[point.bestIndex];

    int slotIndex = -1;
    for (int k = 0; k < kSlots; ++k) {
        const SpawnSlot& slot = slots[k];
        // UpdateDeadUnits ran earlier in this update, so an inactive unit that had died has been
        // reset before it can be picked.
        if (slot.unit != nullptr && !IsActive(slot.unit) && slot.kind == point.kind) {
            slotIndex = k;
            break;
        }
    }
    // No spare of the kind: the point tries again later.
    if (slotIndex < 0) return;
    SpawnSlot& slot = slots[slotIndex];
    CHLOUnit* unit = slot.unit;
    const FVEC3* at = WaypointPosition(chosen.waypoint);
    const FVEC3* home = WaypointPosition(point.waypoint);
    // Leaves before anything about the unit has been changed, so it remains a spare.
    if (at == nullptr || home == nullptr) return;

    unit->ClearThreats();
    // Behind the others of its list, where a restore of the save puts it back, so that a save, a
    // restore and a save give the same records in the same order.
    if (g_pHLOManager != nullptr) g_pHLOManager->SetLinkAtEnd(true);
    unit->Activate(1);
    // The setting belongs to the manager, not to this unit; left on, it would apply to later
    // activations as well.
    if (g_pHLOManager != nullptr) g_pHLOManager->SetLinkAtEnd(false);
    const FVEC3 rotation = WaypointRotation(chosen.waypoint);
    unit->PlaceAt(at, &rotation);
    // The unit appears at the chosen point, but its base is the waypoint of the point that asked
    // for it. The two differ when the search picked another point.
    unit->BasePosition = *home;
    unit->BaseRotation = WaypointRotation(point.waypoint);
    if (unit->Brain != nullptr) unit->Brain->ClearCurrentBehaviour();

    if (point.orderKind == 0) {
        unit->BaseMoveMode = kWalkMode;
    } else if (point.orderKind == 1) {
        CHLO* object = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(point.orderValue) : nullptr;
        // If the object is gone, the unit still enters play and counts for the point, just without
        // an order.
        if (object != nullptr) {
            CHLOUnit::MoveToHLO(object, unit);
            unit->BaseMoveMode = kRunMode;
            // Masking with 7 keeps both side indices within 0 to 7. The target is handed over only
            // while the alarm is up and the relation between the sides is 1.
            if (DetectionAlarmUp() != 0 && g_sideRelation[unit->Player & 7][object->Player & 7] == 1) {
                unit->AddSeenTarget(object, 0);
                unit->SetPrimaryTarget(object);
                if (unit->Brain != nullptr) unit->Brain->Think();
                // Has to follow Think, which needs the target set above to act on.
                unit->ClearThreats();
            }
        }
    } else if (point.orderKind == 2) {
        // A unit that is no soldier or has no brain, or a bad waypoint, gets no order here but is
        // still spawned and counted.
        if (WaypointPosition(point.orderValue) != nullptr && unit->Type == HLOT_SOLDIER && unit->Brain != nullptr) {
            unit->SetWaypoint(point.orderValue);
            SetIdlePatrol(*unit, 1);
            unit->SetAction(1, FOLLOW_WAYPOINTS);
            unit->BaseMoveMode = kWalkMode;
        }
    }
    // Credited to the point that wanted the unit, not to the one it appeared at; liveCount goes up
    // with it to keep the two in step.
    slot.point = index;
    slot.recalled = 0;
    point.liveCount += 1;
    point.lastSpawnTime = GameMilliseconds();
    EventLogLine("spawn", "unit %d spawned at waypoint %d for the point on waypoint %d", unit->ID, chosen.waypoint,
                 point.waypoint);
    SendEvent(EvUnitSpawned::code, unit->ID, point.waypoint, 2);
}

// Like SpawnAt, searches across updates, here over the slots, and acts on the best unit once the
// end is reached. Units already walking back are dealt with during the scan itself.
void SpawnPointTable::RetireFrom(int index) {
    SpawnPoint& point = points[index];
    if (point.retireMode != 0 && point.retireMode != 1) return;
    if (point.scanIndex == 0) {
        point.bestIndex = -1;
        point.bestDistanceSq = kFar;
    }
    const FVEC3* home = WaypointPosition(point.waypoint);
    if (point.retireMode == 1 && home == nullptr) return;
    int k = point.scanIndex;
    for (; k < kSlots; ++k) {
        if (raysThisUpdate >= kRaysPerUpdate) break;
        SpawnSlot& slot = slots[k];
        CHLOUnit* unit = slot.unit;
        if (slot.point != index || unit == nullptr) continue;
        FVEC3 at;
        unit->GetPosition(&at);
        if (point.retireMode == 1) {
            // Units busy with anything but idling (or nothing at all) are left to it.
            const int32_t behaviour = unit->GetCurrentBehaviourType();
            if (behaviour != kIdleBehaviour && behaviour != CAIBrain::kNoBehaviour) continue;
            const float distance = DistanceSq(at, *home);
            // The nearest unit to home wins; a farther one is skipped before any rays are spent on
            // it.
            if (point.bestIndex >= 0 && distance >= point.bestDistanceSq) continue;
            if (slot.recalled == 1) {
                const int before = g_visibilityRays;
                const bool seen = isUnitVisibleFromCamera(unit) != 0;
                raysThisUpdate += CountRays(before);
                // A walking unit is taken out only when it is close enough to home and out of the
                // camera's sight, so that the player does not see it vanish.
                if (!seen && distance <= kRemoveDistanceSq) {
                    RemoveFromPlay(k);
                    point.scanIndex = 0;
                    return;
                }
                // The walk is ordered again on each visit, except while a route is still being
                // worked out. A zero result counts as being unable to set out.
                if (unit->Action != WAITING_FOR_ROUTER && unit->MoveTo(home, 0xFFFF, 0) == 0) {
                    RemoveFromPlay(k);
                    point.scanIndex = 0;
                    return;
                }
            } else {
                point.bestIndex = k;
                point.bestDistanceSq = distance;
            }
        } else {
            const float distance = DistanceSq(at, m_playerPosition);
            if (point.bestIndex >= 0 && distance >= point.bestDistanceSq) continue;
            const int before = g_visibilityRays;
            const bool seen = isUnitVisibleFromCamera(unit) != 0;
            raysThisUpdate += CountRays(before);
            if (!seen) {
                point.bestIndex = k;
                point.bestDistanceSq = distance;
            }
        }
    }
    if (k < kSlots) {
        // Out of budget: the slot not yet looked at is remembered, and bestIndex keeps the best so
        // far.
        point.scanIndex = k;
        return;
    }
    point.scanIndex = 0;
    if (point.bestIndex < 0 || point.bestIndex >= kSlots) return;
    const int best = point.bestIndex;
    CHLOUnit* unit = slots[best].unit;
    // The best may have been found in an earlier update; since then the unit may have died or its
    // slot changed hands, so the tie to this point is checked again.
    if (unit == nullptr || slots[best].point != index) return;
    if (point.retireMode == 0) {
        RemoveFromPlay(best);
        return;
    }
    slots[best].recalled = 1;
    EventLogLine("spawn", "unit %d walks back to waypoint %d", unit->ID, point.waypoint);
    if (unit->MoveTo(home, 0xFFFF, 0) == 0) {
        const int before = g_visibilityRays;
        const bool seen = isUnitVisibleFromCamera(unit) != 0;
        raysThisUpdate += CountRays(before);
        // When the walk cannot start, the unit goes at once if unseen; otherwise it stays marked
        // as recalled and a later visit tries again.
        if (!seen) RemoveFromPlay(best);
    }
}

void SpawnPointTable::RemoveFromPlay(int slotIndex) {
    SpawnSlot& slot = slots[slotIndex];
    CHLOUnit* unit = slot.unit;
    if (unit == nullptr) return;
    ReturnToPool(unit);
    // The count must come down before the slot forgets its point below.
    if (slot.point >= 0 && slot.point < kPoints) points[slot.point].liveCount -= 1;
    slot.point = -1;
    slot.recalled = 0;
    EventLogLine("spawn", "unit %d retired", unit->ID);
    SendEvent(EvUnitRetired::code, unit->ID, 0, 1);
}

// Writes free entries too, so the block has a fixed size: 12 fields or 48 bytes a point, 4 fields
// or 16 bytes a slot, and 12 bytes at the end. Restore reads the same order, so a change to either
// needs the other and kSaveSize changed as well.
bool SpawnPointTable::Save(ByteWriter& out) const {
    for (const SpawnPoint& point : points) {
        out.I32(point.waypoint);
        out.I32(point.liveCount);
        out.I32(point.targetCount);
        out.I32(point.kind);
        out.U32(point.lastSpawnTime);
        out.I32(point.orderKind);
        out.I32(point.orderValue);
        out.I32(point.placeMode);
        out.I32(point.retireMode);
        out.I32(point.scanIndex);
        out.I32(point.bestIndex);
        out.F32(point.bestDistanceSq);
    }
    for (const SpawnSlot& slot : slots) {
        // Pointers mean nothing in a later run, so the object's id stands in, with -1 for an empty
        // slot.
        out.I32(slot.unit != nullptr ? slot.unit->ID : -1);
        out.I32(slot.point);
        out.I32(slot.kind);
        out.I32(slot.recalled);
    }
    out.I32(unitCap);
    out.I32(raysThisUpdate);
    out.I32(nextPoint);
    return out.Ok();
}

namespace spawnsystem {
// An index read back that lies outside its range takes its reset value, with a report.
int32_t Checked(int32_t value, int32_t low, int32_t high, int32_t reset, const char* what, int entry) {
    // Both bounds are inclusive: with a range of -1 to kPoints - 1, the value kPoints is replaced.
    if (value >= low && value <= high) return value;
    DebugMessage("Spawn block: %s %d of entry %d is out of range; set to %d", what, value, entry, reset);
    return reset;
}
}  // namespace spawnsystem

bool SpawnPointTable::Restore(ByteReader& in) {
    if (!in.CanRead(kSaveSize, 1)) {
        DebugMessage("Spawn block: %zu bytes left of the %d it needs", in.Remaining(), kSaveSize);
        in.Skip(in.Remaining() + 1);
        return false;
    }
    // Everything is read into a separate table and copied over at the end, so a failed read leaves
    // this one as it was.
    SpawnPointTable read;
    for (int k = 0; k < kPoints; ++k) {
        SpawnPoint& point = read.points[k];
        point.waypoint = in.I32();
        point.liveCount = in.I32();
        point.targetCount = in.I32();
        point.kind = in.I32();
        point.lastSpawnTime = in.U32();
        point.orderKind = in.I32();
        point.orderValue = in.I32();
        point.placeMode = in.I32();
        point.retireMode = in.I32();
        point.scanIndex = Checked(in.I32(), 0, kPoints, 0, "scan index", k);
        point.bestIndex = Checked(in.I32(), -1, kPoints - 1, -1, "best index", k);
        point.bestDistanceSq = in.F32();
    }
    for (int k = 0; k < kSlots; ++k) {
        SpawnSlot& slot = read.slots[k];
        const int32_t id = in.I32();
        slot.point = Checked(in.I32(), -1, kPoints - 1, -1, "slot point", k);
        slot.kind = in.I32();
        slot.recalled = in.I32();
        // All four fields have been read by now, so freeing the slot does not put the reader out
        // of step.
        if (id == -1) {
            slot = SpawnSlot{};
            continue;
        }
        // The ids are looked up among existing objects, so the objects must be restored before
        // this block.
        CHLO* hlo = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr;
        if (hlo == nullptr || !hlo->IsUnit()) {
            DebugMessage("Spawn block: slot %d names object %d, which is no unit; the slot is freed", k, id);
            slot = SpawnSlot{};
            continue;
        }
        slot.unit = static_cast<CHLOUnit*>(hlo);
    }
    read.unitCap = in.I32();
    read.raysThisUpdate = in.I32();
    read.nextPoint = Checked(in.I32(), 0, kPoints - 1, 0, "next point", 0);
    if (!in.Ok()) return false;
    // The player's position is not part of the block, so it is carried across the assignment.
    const FVEC3 position = m_playerPosition;
    *this = read;
    m_playerPosition = position;
    return true;
}

bool SpawnSystemSave(const SpawnPointTable* table, ByteWriter& out) {
    if (table != nullptr) return table->Save(out);
    // No table: an empty one's block, so that the blocks behind it stay in place.
    SpawnPointTable empty;
    return empty.Save(out);
}

bool SpawnSystemRestore(SpawnPointTable* table, ByteReader& in) {
    if (table != nullptr) return table->Restore(in);
    // The block is still read in full and thrown away, so that the reader stands at the next one.
    SpawnPointTable scratch;
    return scratch.Restore(in);
}

void SpawnSystemReset(SpawnPointTable* table) {
    if (table != nullptr) table->Reset();
}

void SpawnSystemUpdate(SpawnPointTable* table) {
    if (table != nullptr) table->Update();
}

int IsAnyUnitNear(const FVEC3& position, float radius) {
    if (g_pHLOManager == nullptr) return 0;
    // The comparison is strict: with a radius of 5 the limit is 25, and a unit exactly 5 away does
    // not count as near.
    const float limit = radius * radius;
    for (const int type : {static_cast<int>(HLOT_SOLDIER), static_cast<int>(HLOT_VEHICLE), static_cast<int>(HLOT_ANIMAL)}) {
        for (int player = 0; player < g_pHLOManager->GetPlayerCount(); ++player) {
            // Goes by the active lists, so a spare in the pool does not block a waypoint, while a
            // body not yet taken out of play does.
            for (CHLO* hlo = g_pHLOManager->GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next) {
                FVEC3 at;
                hlo->GetPosition(&at);
                if (DistanceSq(at, position) < limit) return 1;
            }
        }
    }
    return 0;
}
