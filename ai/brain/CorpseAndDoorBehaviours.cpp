/*
 * Turns a guard on the killer of a body he found, and gets a soldier past a door that will not
 * open. The corpse reaction is over in one update. The door reaction runs over many:
 * HandDoorToBrain stores the door, which lets the behaviour start; Start notes the destination and
 * requests a marker scan; Update then opens the door, finds a way round, waits, makes room or
 * forces it. The stored door carries the whole reaction, and Stop clears it.
 */
#include "ai/brain/CorpseAndDoorBehaviours.h"

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "ai/AIBrain.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AlarmedHearingBehaviours.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/DoorTables.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/WeaponStats.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"

namespace corpseanddoor {

// After a step back Update does nothing for this long, which gives the soldier time to walk before
// the door is judged again.
constexpr uint32_t kBackOffGapMs = 2000;
constexpr uint32_t kGiveUpMs = 5000;
constexpr float kFrontOfDoor = 150.0f;
constexpr float kBackOff = 300.0f;
// Squared, because it is compared with DistanceSq: 250 units become 62500.
constexpr float kDoorReachSq = 250.0f * 250.0f;
constexpr int kForcedDoorSound = 2840;
constexpr int kStopTurningRule = 27;
constexpr int kForceRuleUnarmed = 179;
constexpr int kForceRuleArmed = 178;
constexpr uint8_t kApproachInView = 0x40;
constexpr int32_t kDestinationWaypoint = 1;

CHLOUnit* LocalPlayerUnit()
{
    CHLO* unit = g_localPlayers[0].controlledUnit;
    return unit != nullptr && unit->IsUnit() ? static_cast<CHLOUnit*>(unit) : nullptr;
}

FVEC3 DoorwayMiddle(const CHLODoor& door)
{
    FVEC3 p;
    door.GetApproachPoint(&p, 0, 1);
    return p;
}

// The weapon class of the soldier's item in hand (-1 when it holds no weapon).
int32_t HeldWeaponClass(const CHLOUnit& unit)
{
    const CHLOGrunt* soldier = AsGrunt(&unit);
    const WeaponStat* weapon = soldier != nullptr ? soldier->GetHeldWeaponStat() : nullptr;
    return weapon != nullptr ? weapon->weaponClass : -1;
}

// The bit is added to the status word already there, so the other status bits survive.
void MarkApproachInView(CHLOUnit& unit) { unit.MoveInfo.SetStatusWord(unit.MoveInfo.GetStatusWord() | kApproachInView); }

}  // namespace corpseanddoor

// ---- Spot corpse ----

int CBehaviourSpotCorpse::CanStart()
{
    const CHLOUnit& unit = *GetOwner();
    const CHLO* corpse = unit.PrimaryTarget;
    if (corpse == nullptr || !corpse->IsUnit() || unit.IgnoreTargetsWord == 1) return 0;
    if (static_cast<const CHLOUnit*>(corpse)->Life > 0.0f || unit.BusyWord == 1) return 0;
    if (brain::SideRelation(&unit, corpse) != 0) return 0;
    // With the alarm already on, the body brings no reaction; without a monitor the alarm counts
    // as off.
    return g_pDetectionMonitor != nullptr && g_pDetectionMonitor->alarmOn != 0 ? 0 : 1;
}

int CBehaviourSpotCorpse::Update()
{
    // The result is 0 on each path, so the reaction lasts a single update. The killer is pursued
    // if he is a unit in relation 1 to the guard. The body's attacker is cleared in either case,
    // so a second look at it finds no killer to chase.
    CHLOUnit& unit = *GetOwner();
    CHLO* found = unit.PrimaryTarget;
    if (found == nullptr || !found->IsUnit()) return 0;
    CHLOUnit* corpse = static_cast<CHLOUnit*>(found);
    CHLO* killer = corpse->LastAttacker;
    if (killer != nullptr && killer->IsUnit() && brain::SideRelation(killer, &unit) == 1) {
        unit.ClearThreats();
        unit.AddSeenTarget(killer, 0);
        unit.SetPrimaryTarget(killer);
        unit.ReactToUnit(killer, 0xFFFF);
        if (g_pDetectionMonitor != nullptr) {
            g_pDetectionMonitor->RaiseAlarm(1);
            brain::Log(unit, "alarm", "on level %d", static_cast<int>(g_pDetectionMonitor->alarmLevel));
        }
        brain::Log(unit, "corpse", "%d killed by %d", static_cast<int>(corpse->ID), static_cast<int>(killer->ID));
        CHLOUnit::MoveToHLO(killer, &unit);
    }
    // The corpse scan is not to offer the same body again.
    corpse->LastAttacker = nullptr;
    corpse->LastDamageTime = brain::Now();
    return 0;
}

// ---- Blocked by door ----

void CBehaviourBlockedByDoor::Start()
{
    using namespace corpseanddoor;
    CHLOUnit& unit = *GetOwner();
    // The answer, the done flag and the deadline start afresh for each door. The time of the last
    // step back is kept, so its two-second pause can run on into a new start.
    m_routeAnswer = ROUTE_NONE;
    m_done = 0;
    m_giveUpTime = 0;
    if (m_door == nullptr) return;
    // Where the soldier was going: his route's end, or, walking straight at a waypoint without a
    // route, the waypoint he steers to (the route's end he kept from an earlier walk is not his aim).
    const bool toWaypoint = unit.DestinationKind == corpseanddoor::kDestinationWaypoint &&
                            unit.MoveInfo.GetStatus() != MOVE_HAS_ROUTE;
    m_savedDestination = toWaypoint ? unit.Destination : unit.MoveInfo.GetDestination();
    const FVEC3 p = DoorwayMiddle(*m_door);
    unit.TurnToFacePosition(&p, 0);
    FVEC3 rotation;
    m_door->GetRotation(&rotation);
    FVEC3 d;
    AnglesToDirection(rotation, d);
    // The soldier's side decides the sign: with IsBehind set, the point lies 150 against the
    // door's facing, otherwise 150 along it. MakeRoom uses the opposite signs to back him away, so
    // this point is on the far side of the door, where a way round has to lead.
    if (m_door->IsBehind(&unit, 1) != 0) d = Vec3Scale(d, -1.0f);
    m_frontPoint = Vec3Add(p, Vec3Scale(d, kFrontOfDoor));
    const uint16_t start = unit.MoveInfo.HasNearestMarker() != 0 ? unit.MoveInfo.GetNearestMarker() : kNoMarker;
    // This only requests the scan; LookForRoute carries it out over the following updates.
    unit.MoveInfo.RequestScan(m_frontPoint, start, kNoMarker);
}

// Works in stages across updates and answers 0 while one is unfinished. Phase 1 looks for the
// marker nearest the soldier, phase 2 for the one nearest the front point, each within the scan
// budget per call. The router is then asked for a route between the two.
int CBehaviourBlockedByDoor::LookForRoute()
{
    using namespace corpseanddoor;
    CHLOUnit& unit = *GetOwner();
    CMoveInfo& info = unit.MoveInfo;
    const uint32_t phase = info.GetScanPhase();
    if (phase == 1) {
        // Finishing the first scan only moves the phase on; the second begins with the next
        // update.
        if (info.ScanForNearestMarker(unit.ParentInstance, brain::PositionOf(unit), kScanBudget, 0) != 0)
            info.SetScanPhase(2);
        return 0;
    }
    if (phase == 2) {
        // The scan from the front point starts from the ground under it; where there is none it
        // starts from the unit's own ground (with no instance at all it would never finish).
        if (info.ScanForNearestMarker(unit.ParentInstance, m_frontPoint, kScanBudget, 1) == 0) return 0;
        uint16_t start = info.GetSourceMarker();
        // The source marker is preferred as the start; the first scan's result serves when there
        // is none.
        if (start == kNoMarker) start = info.GetScanResult(0, 1);
        const uint16_t goal = info.GetScanResult(1, 1);
        m_routeAnswer = g_pRouter != nullptr ? g_pRouter->Search(start, goal, 1) : ROUTE_NONE;
        brain::Log(unit, "door", "way round %s", RouterStatusName(m_routeAnswer));
        if (m_routeAnswer == ROUTE_FOUND) unit.MoveTo(&m_frontPoint, goal, 0);
        return 1;
    }
    // A busy router is asked again with the markers already found, without a new scan. Any other
    // answer stands, and the method returns 1 at once.
    if (m_routeAnswer == ROUTE_BUSY) {
        m_routeAnswer = g_pRouter != nullptr ? g_pRouter->Search(info.GetScanResult(0, 1), info.GetScanResult(1, 1), 1)
                                             : ROUTE_NONE;
        if (m_routeAnswer == ROUTE_BUSY) return 0;
    }
    return 1;
}

// Called on each update while the player blocks the door and no way round is found. Until the
// deadline it is an ordinary attempt; from then on the time-out flag goes to Operate as well. With
// the deadline at 15000, an update at 14999 passes 0 and one at 15000 passes 1.
int CBehaviourBlockedByDoor::ForceOpenForThePlayer(CHLOUnit* player)
{
    using namespace corpseanddoor;
    CHLOUnit& unit = *GetOwner();
    const int timedOut = brain::Now() >= m_giveUpTime ? 1 : 0;
    // Any result but 1 leaves the behaviour running, so the door is tried again on the next
    // update.
    if (m_door->Operate(0, &unit, 1, kForcedDoorSound, timedOut) != 1) return 1;
    unit.MoveTo(&m_savedDestination, 0xFFFF, 0);
    m_done = 1;
    m_door->PushUnitAside(player);
    // The forcing action is for a door opened after the deadline; one that opened earlier needs
    // just the walk and the push.
    if (timedOut == 0) return 1;
    brain::Log(unit, "door", "forced %d", static_cast<int>(m_door->ID));
    unit.RequestAction(HeldWeaponClass(unit) == 0 ? kForceRuleUnarmed : kForceRuleArmed);
    return 1;
}

// Decides between stepping back and trying the door. It first tests whether the units on side 1 of
// the door have a free line of 300 along its closed facing; the first one without it ends the loop
// with clear at 0.
int CBehaviourBlockedByDoor::MakeRoom()
{
    using namespace corpseanddoor;
    CHLOUnit& unit = *GetOwner();
    FVEC3 d;
    AnglesToDirection(m_door->ClosedRotation, d);
    int clear = 1;
    BlockedUnitEntry* entry = nullptr;
    for (int i = 0; clear == 1 && GetBlockedEntry(m_door, i, &entry) != 0; ++i) {
        if (entry->side != 1 || entry->unit == nullptr) continue;
        const FVEC3 q = brain::PositionOf(*entry->unit);
        clear = g_pQuadTree == nullptr || g_pQuadTree->IsClearLine(q, Vec3Add(q, Vec3Scale(d, kBackOff))) != 0 ? 1 : 0;
    }
    const FVEC3 here = brain::PositionOf(unit);
    // From 250 units away or more the soldier neither backs off nor touches the door, and the
    // behaviour stays active.
    if (brain::DistanceSq(here, DoorwayMiddle(*m_door)) >= kDoorReachSq) return 1;
    const int behind = m_door->IsBehind(&unit, 1);
    if (behind == clear) {
        // On the side the door faces with room to back into, or on the other side without:
        // the soldier steps back 300 along the door's facing or against it.
        const FVEC3 away = Vec3Add(here, Vec3Scale(d, behind == 1 ? kBackOff : -kBackOff));
        unit.MoveTo(&away, 0xFFFF, 0);
        MarkApproachInView(unit);
        // Starts the pause that Update checks first, so the step back is not replaced by a new
        // order on the next update.
        m_lastBackOffTime = brain::Now();
        brain::Log(unit, "door", "backs off %d", static_cast<int>(m_door->ID));
        return 1;
    }
    // Reached when behind and clear differ. Done stays 0, so the next update judges the door
    // again.
    m_door->Operate(0, &unit, 1, CHLODoor::kDefaultSound, 0);
    return 1;
}

int CBehaviourBlockedByDoor::Update()
{
    using namespace corpseanddoor;
    CHLOUnit& unit = *GetOwner();
    if (m_door == nullptr) return 0;
    // Once done, the behaviour ends as soon as the soldier has a target or StartFollowingRoute
    // answers 1. With a target present the route is not started at all.
    if (m_done != 0) return unit.PrimaryTarget != nullptr || unit.StartFollowingRoute() == 1 ? 0 : 1;
    const uint32_t now = brain::Now();
    // A step back at 8000 keeps the behaviour idle until 10000.
    if (now < m_lastBackOffTime + kBackOffGapMs) return 1;
    CHLOUnit* player = LocalPlayerUnit();
    const bool playerBlocks = player != nullptr && IsBlockedAt(player, m_door) != 0;
    const bool locked = (m_door->DoorFlags & CHLODoor::kLocked) != 0;
    if (playerBlocks) {
        if (g_pDetectionMonitor != nullptr) {
            // Renewed on each update that gets here while the player stands in the way, so the
            // monitor's last hostile sighting stays current.
            g_pDetectionMonitor->lastHostileSightingTime = now;
            g_pDetectionMonitor->sightingWord = 1;
        }
    } else if (m_door->Blocked == 0 && !locked) {
        // Nothing blocks the door and it is not locked, so it is opened and the walk to the saved
        // destination resumes. This comes before the route search, so a door freed meanwhile ends
        // the search.
        m_door->Operate(0, &unit, 1, CHLODoor::kDefaultSound, 0);
        unit.MoveTo(&m_savedDestination, 0xFFFF, 0);
        m_done = 1;
        return 1;
    }
    // A locked door is not the soldier's to open or to clear: with no way round he waits before it
    // until his time is up (unlocked meanwhile, the door is opened above and he goes on), then
    // gives up. The way round is asked for once.
    const bool waiting = locked && !playerBlocks;
    if (waiting && m_giveUpTime != 0) return now < m_giveUpTime ? 1 : 0;
    if (LookForRoute() == 0) return 1;
    if (m_routeAnswer == ROUTE_FOUND) {
        unit.MoveTo(&m_savedDestination, 0xFFFF, 0);
        m_done = 1;
        return 1;
    }
    // The five seconds run from the end of the route search, not from the start of the behaviour.
    // 0 means not yet set, so later updates leave the deadline alone.
    if (m_giveUpTime == 0) m_giveUpTime = now + kGiveUpMs;
    if (waiting) return 1;
    if (playerBlocks) return ForceOpenForThePlayer(player);
    return MakeRoom();
}

void CBehaviourBlockedByDoor::Save(ByteWriter& out) const
{
    // Load must read in this same order. The door is stored as an object reference, and Load
    // passes it through AsDoor to get its type back.
    brain::SaveObject(out, m_door);
    for (const FVEC3* v : {&m_savedDestination, &m_frontPoint}) {
        out.F32(v->x);
        out.F32(v->y);
        out.F32(v->z);
    }
    out.I32(m_routeAnswer);
    out.I32(m_done);
    out.U32(m_lastBackOffTime);
    out.U32(m_giveUpTime);
}

void CBehaviourBlockedByDoor::Load(ByteReader& in)
{
    m_door = CHLODoor::AsDoor(brain::LoadObject(in));
    for (FVEC3* v : {&m_savedDestination, &m_frontPoint}) {
        v->x = in.F32();
        v->y = in.F32();
        v->z = in.F32();
    }
    m_routeAnswer = in.I32();
    m_done = in.I32();
    m_lastBackOffTime = in.U32();
    m_giveUpTime = in.U32();
}

namespace brain {

void HandDoorToBrain(CHLOUnit& soldier, CHLODoor* door)
{
    // A door that is neither blocked nor locked needs no reaction, and the soldier's walk is left
    // alone.
    if (door == nullptr || (door->Blocked == 0 && (door->DoorFlags & CHLODoor::kLocked) == 0)) return;
    soldier.RequestAction(corpseanddoor::kStopTurningRule);
    auto* behaviour = soldier.Brain != nullptr
                          ? dynamic_cast<CBehaviourBlockedByDoor*>(soldier.Brain->GetBehaviour(BEHAVIOUR_BLOCKED_BY_DOOR))
                          : nullptr;
    const char* why = door->Blocked != 0 ? "held" : "locked";
    if (behaviour != nullptr) {
        // Storing the door does not start anything itself; it makes CanStart answer 1.
        behaviour->SetDoor(door);
        Log(soldier, "door", "%d %s: to the brain", static_cast<int>(door->ID), why);
    } else {
        Log(soldier, "door", "%d %s: route again", static_cast<int>(door->ID), why);
        soldier.ReissueRoute();
    }
}

}  // namespace brain
