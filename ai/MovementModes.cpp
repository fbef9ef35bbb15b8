// A unit's movement mode (crawl, kneel, walk, run, sit): the three ways it is changed, each with
// its own room test, and the per-frame choice for units under AI control, where the current
// behaviour proposes a mode and the route the unit follows may force it lower.
#include <cmath>

#include "ai/AIPartScope.h"
#include "Core/Angles.h"
#include "ai/AIBrain.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "Core/Clock.h"
#include "ai/brain/AssaultBehaviour.h"
#include "ai/brain/FollowBehaviours.h"
#include "ai/brain/IdleBehaviours.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/nav/RouteMarker.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/Unit.h"
#include "world/Environment.h"

namespace movementmodes {

// How far above its resting place HasHeadRoom sweeps the body sphere.
constexpr float kHeadRoom = 150.0f;
// The space ahead a crawling unit needs: a sphere 0.8 of the body's radius, ahead and up.
constexpr float kCrawlTestRadius = 0.8f * 35.0f;
constexpr FVEC3 kCrawlTestPoint{55.0f, 0.0f, 60.0f};
// A marker where the unit keeps the mode its behaviour chose even off a route order.
constexpr uint16_t kMarkerKeepMode = 0x0040;
// A carried entry that keeps its bearer from running.
constexpr uint32_t kItemNoRun = 0x2000;
// Compared squared with the distance to Destination, which saves a square root.
constexpr float kAimedWalkRange = 350.0f;
constexpr uint32_t kSearchRunMs = 15000;
constexpr int32_t kMode6 = 6;

// True only from a low mode to an upright one; crawl to kneel does not count, so SetMovementMode
// allows it without a head-room test.
bool Rising(int32_t from, int32_t to) { return (from == MOVE_CRAWL || from == MOVE_KNEEL) && (to == MOVE_WALK || to == MOVE_RUN); }

bool AlarmOn() { return g_pDetectionMonitor != nullptr && g_pDetectionMonitor->alarmOn == 1; }

// Only soldiers have item slots here; any other unit answers false.
bool CarriesNoRunEntry(const CHLOUnit& unit)
{
    const CHLOGrunt* soldier = AsGrunt(&unit);
    if (soldier == nullptr || soldier->Items == nullptr) return false;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (soldier->Items[i] != nullptr && (soldier->Items[i]->Flags & kItemNoRun) != 0) return true;
    return false;
}

// The cap a link puts on the mode: kind bit 0 clear lifts it to run; otherwise bit 1 clear caps at
// kneel, bit 2 clear at crawl, all three set leave it as it was.
int32_t LinkCap(const CRouteMarker& marker, int32_t neighbour, int32_t cap)
{
    // No neighbour on this side of the route, so the cap passes through unchanged.
    if (neighbour < 0 || neighbour == kNoMarker) return cap;
    const uint16_t slot = marker.GetLinkIndex(static_cast<uint16_t>(neighbour));
    // An index outside the link slots means the two markers are not linked, and the cap again
    // stays.
    if (slot >= kMarkerLinks) return cap;
    const uint16_t kind = marker.links[slot].kind;
    // The bits are tested in order and the first clear one decides: kind 1 gives kneel, kind 3
    // gives crawl, and kind 6 gives run even when the cap passed in was lower.
    if ((kind & 1u) == 0) return MOVE_RUN;
    if ((kind & 2u) == 0) return MOVE_KNEEL;
    if ((kind & 4u) == 0) return MOVE_CRAWL;
    return cap;
}

}  // namespace movementmodes

// Sweeps one of the probe's body spheres upwards and answers 1 when it meets nothing. A crawling
// unit uses sphere 0, any other mode sphere 1.
int CHLOUnit::HasHeadRoom()
{
    const int index = MoveMode == MOVE_CRAWL ? 0 : 1;
    const FVEC3 raised = Vec3Add(Probe.spheres[index].offset, FVEC3{0.0f, movementmodes::kHeadRoom, 0.0f});
    // The probe hides the unit's own instance for the sweep and shows it again as it was.
    return Probe.SweepSphere(Instance, index, raised) == 0 ? 1 : 0;
}

// Changes MoveMode alone: unlike SetMovementMode it neither records PreviousMoveMode nor sets
// HLOF_MODECHANGED, and its room tests apply to units of both sides. A mode outside crawl to run
// is taken without a test.
int CHLOUnit::RequestMovementMode(int32_t mode, int checkRoom)
{
    using namespace movementmodes;
    if (mode == MoveMode) return 1;
    if (mode == MOVE_CRAWL) {
        if (g_pEnvironment != nullptr) {
            FVEC3 position, rotation;
            GetPosition(&position);
            GetRotation(&rotation);
            const float yaw = rotation.y * kDegreesToRadians;
            const float s = std::sin(yaw), c = std::cos(yaw);
            const FVEC3 centre{position.x + kCrawlTestPoint.x * c + kCrawlTestPoint.z * s, position.y + kCrawlTestPoint.y,
                               position.z - kCrawlTestPoint.x * s + kCrawlTestPoint.z * c};
            // The counter is a global shared with the callback, so it must be zeroed before the
            // test; a count left from an earlier one would refuse the crawl. This test runs
            // whatever checkRoom says.
            g_SphereTriangleCount = 0;
            g_pEnvironment->CollideSphere(Probe.zone, centre, kCrawlTestRadius, &SphereTriangleCountCallback, nullptr, 0.0f);
            if (g_SphereTriangleCount != 0) return 0;
        }
    } else if (mode >= MOVE_KNEEL && mode <= MOVE_RUN) {
        const bool walkRun = (MoveMode == MOVE_WALK || MoveMode == MOVE_RUN) && (mode == MOVE_WALK || mode == MOVE_RUN);
        // Leaving a seat and switching between walk and run skip the head-room test; the other
        // changes need it when checkRoom is 1.
        if (MoveMode != MOVE_SIT && !walkRun && checkRoom == 1 && !HasHeadRoom()) return 0;
    }
    MoveMode = mode;
    return 1;
}

// Changes the mode, remembers the old one and flags the change. Only a player-side unit rising
// from crawl or kneel can be refused, and then nothing is altered; the other side's units change
// mode without a room test.
int CHLOUnit::SetMovementMode(int32_t mode, int checkRoom)
{
    if (mode == MoveMode) return 1;
    if (IsPlayerSide() && movementmodes::Rising(MoveMode, mode) && checkRoom == 1 && !HasHeadRoom()) return 0;
    PreviousMoveMode = MoveMode;
    MoveMode = mode;
    Flags |= HLOF_MODECHANGED;
    return 1;
}

void CHLOUnit::ToggleKneel()
{
    if (MoveMode == MOVE_KNEEL) {
        // Standing up needs head-room on the player's side only, and it leads to run, not walk.
        if (IsPlayerSide() && !HasHeadRoom()) return;
        PreviousMoveMode = MOVE_KNEEL;
        MoveMode = MOVE_RUN;
    } else if (MoveMode == MOVE_CRAWL) {
        // A soldier in one of these movement states stays crawling. For a unit that is not a
        // CHLOGrunt the cast gives null and it kneels at once.
        if (const CHLOGrunt* soldier = dynamic_cast<const CHLOGrunt*>(this)) {
            const int32_t state = soldier->MovementState;
            if (state == 10 || state == 11 || state == 38) return;
        }
        PreviousMoveMode = MOVE_CRAWL;
        MoveMode = MOVE_KNEEL;
    } else {
        PreviousMoveMode = MoveMode;
        MoveMode = MOVE_KNEEL;
    }
    // Reached only when the mode changed; the refusals above return before it.
    Flags |= HLOF_MODECHANGED;
}

// The gate before ChooseMovementMode: the unit's own switch, its side's AI switch and a level with
// routing must all allow it, and a locally controlled unit is left alone so that the AI does not
// override its player.
void CHLOUnit::UpdateAIMovementMode()
{
    const CAIPartScope aiPart;
    if (AIMovementSwitch == 0 || g_pDetectionMonitor == nullptr) return;
    const int32_t on = IsPlayerSide() ? g_pDetectionMonitor->playerSideAIOn : g_pDetectionMonitor->otherSideAIOn;
    if (on == 0) return;
    if (g_pEnvironment != nullptr && g_pEnvironment->HasNoRouting()) return;
    if (IsLocallyControlled()) return;
    ChooseMovementMode();
}

// Works in stages: a proposal from the alarm, what was heard and what is carried; then the current
// behaviour's choice, which may ignore the proposal; last the route marker's limit. The limit must
// stay last, because it is compared with the MoveMode the behaviour has just set.
void CHLOUnit::ChooseMovementMode()
{
    using namespace movementmodes;
    const bool alarm = AlarmOn();
    const int32_t current = GetCurrentBehaviourType();
    const bool hasRoute = MoveInfo.GetStatus() == MOVE_HAS_ROUTE;
    int32_t proposed = alarm ? MOVE_RUN : MOVE_WALK;
    // A unit following up a noise runs when its own alertness has reached ALARMED, even while the
    // level's alarm is off.
    if (current == BEHAVIOUR_HEARING && hasRoute) proposed = alarm || Alertness >= ALARMED ? MOVE_RUN : MOVE_WALK;

    // A seated unit keeps its mode here; it is only told to stand up, and only when the alarm is
    // on and it has a target.
    if (MoveMode == MOVE_SIT) {
        if (alarm && PrimaryTarget != nullptr) seatStandUp(g_pSeatTable, this, 0);
        return;
    }
    // The carried items only matter to a run proposal.
    if (proposed == MOVE_RUN && CarriesNoRunEntry(*this)) proposed = MOVE_WALK;
    // Comes after the carried-item test, so a distraction's mode replaces the proposal even for a
    // unit with a no-run item.
    if ((Flags & HLOF_UNIT10) != 0 && Brain != nullptr) {
        if (auto* distracted = dynamic_cast<CBehaviourDistracted*>(Brain->GetBehaviour(BEHAVIOUR_DISTRACTED)))
            if (distracted->CanStart() != 0) proposed = distracted->GetMode();
    }

    const bool following = Action == FOLLOW_ROUTE;
    // Rising to run for the alarmed behaviours: a player-side unit low down needs head-room.
    auto riseToRun = [this]() {
        // Follows the same rules as SetMovementMode with MOVE_RUN and a room check, so a change to
        // those rules has to be made in both places.
        if (MoveMode == MOVE_RUN) return;
        if (IsPlayerSide() && (MoveMode == MOVE_CRAWL || MoveMode == MOVE_KNEEL) && !HasHeadRoom()) return;
        PreviousMoveMode = MoveMode;
        MoveMode = MOVE_RUN;
        Flags |= HLOF_MODECHANGED;
    };
    // Dropping to walk for the search: a player-side unit low down needs head-room to rise.
    auto dropToWalk = [this]() {
        // Also raises a kneeling or crawling searcher to walk, which is why head-room matters
        // here.
        if (MoveMode == MOVE_WALK) return;
        if (IsPlayerSide() && (MoveMode == MOVE_CRAWL || MoveMode == MOVE_KNEEL) && !HasHeadRoom()) return;
        PreviousMoveMode = MoveMode;
        MoveMode = MOVE_WALK;
        Flags |= HLOF_MODECHANGED;
    };
    switch (current) {
    case BEHAVIOUR_IDLE:
        // Returns to the unit's base mode whether or not it follows a route; the alarm's proposal
        // is not used.
        SetMovementMode(BaseMoveMode, 1);
        break;
    case BEHAVIOUR_WAIT_HERE:
        if (auto* wait = dynamic_cast<CBehaviourWaitHere*>(Brain->GetBehaviour(BEHAVIOUR_WAIT_HERE))) SetMovementMode(wait->GetMode(), 1);
        break;
    case BEHAVIOUR_DISTRACTED:
        if (auto* distracted = dynamic_cast<CBehaviourDistracted*>(Brain->GetBehaviour(BEHAVIOUR_DISTRACTED)))
            SetMovementMode(distracted->GetMode(), 1);
        break;
    case BEHAVIOUR_AVOID_GRENADE:
    case BEHAVIOUR_AVOID_VEHICLE:
        SetMovementMode(MOVE_RUN, 1);
        break;
    case BEHAVIOUR_FOLLOW_TARGET: {
        const auto* follow = dynamic_cast<CBehaviourFollowTarget*>(Brain->GetBehaviour(BEHAVIOUR_FOLLOW_TARGET));
        const CHLO* target = follow != nullptr ? follow->GetTarget() : nullptr;
        // Copies the mode of the unit being followed, or keeps its own without such a target. Run
        // becomes walk in both cases.
        int32_t mode = target != nullptr && target->IsUnit() ? static_cast<const CHLOUnit*>(target)->MoveMode : MoveMode;
        if (mode == MOVE_RUN) mode = MOVE_WALK;
        SetMovementMode(mode, 1);
        break;
    }
    case BEHAVIOUR_HEARING_AGGRESSIVE:
    case BEHAVIOUR_ALARM_RESPOND:
        riseToRun();
        break;
    case BEHAVIOUR_SPOT_UNDER_HUT:
        SetMovementMode(HasMoved() ? MOVE_RUN : MOVE_CRAWL, 1);
        break;
    case BEHAVIOUR_SEARCH: {
        // After 15 s of searching the searcher walks.
        const auto* search = dynamic_cast<const CBehaviourSearch*>(Brain->GetBehaviour(BEHAVIOUR_SEARCH));
        // Until the time is up the searcher keeps whatever mode it had.
        if (search != nullptr && GameMilliseconds() - search->GetStartTime() >= kSearchRunMs) dropToWalk();
        break;
    }
    case BEHAVIOUR_ASSAULT:
        if (const auto* assault = dynamic_cast<const CBehaviourAssault*>(Brain->GetBehaviour(BEHAVIOUR_ASSAULT))) {
            int32_t stance = MOVE_RUN;
            // A stance given by the assault is final; without one the case falls through to the
            // attack rules below.
            if (assault->GetStanceMode(&stance)) {
                SetMovementMode(stance, 1);
                break;
            }
        }
        [[fallthrough]];
    case BEHAVIOUR_ARREST:
    case BEHAVIOUR_ATTACK:
    case BEHAVIOUR_ANIMAL_ATTACK:
        // Without a target the unit runs. With one, its mode changes only while it follows a
        // route, so a unit fighting on the spot keeps its stance.
        if (PrimaryTarget == nullptr) {
            SetMovementMode(MOVE_RUN, 1);
        } else if (following) {
            FVEC3 here;
            GetPosition(&here);
            const bool near = Vec3LengthSq(Vec3Sub(Destination, here)) <= kAimedWalkRange * kAimedWalkRange;
            // Walks only when moving in reverse close to its destination: at 300 units 90000 is
            // within 122500, so it walks; at 400 units 160000 is not, so it runs.
            SetMovementMode(MoveInfo.IsReversed() && near ? MOVE_WALK : MOVE_RUN, 1);
        }
        break;
    default:
        // The only case that uses the proposal; off a route order the mode stays as it is.
        if (following) SetMovementMode(proposed, 1);
        break;
    }
    if (!hasRoute || g_pMarkerManager == nullptr) return;

    uint16_t m = kNoMarker;
    // Picks the marker to judge by: the nearest if valid, else the last one visited, else the
    // route's current one.
    if (MoveInfo.HasNearestMarker()) m = MoveInfo.GetNearestMarker();
    else if (MoveInfo.GetLastVisited() != 0xFFFF) m = MoveInfo.GetLastVisited();
    else m = MoveInfo.GetCurrentMarker();
    const CRouteMarker* marker = m != kNoMarker ? g_pMarkerManager->GetMarker(m) : nullptr;
    if (marker == nullptr) return;
    // Off a route order no limit applies; a marker with the keep flag just lets the proposal
    // through.
    if (!following) {
        if ((marker->flags & kMarkerKeepMode) != 0) SetMovementMode(proposed, 1);
        return;
    }
    int32_t cap = MOVE_RUN;
    if ((marker->flags & RMF_CRAWL) != 0) cap = MOVE_CRAWL;
    // Tested after crawl, so a marker with both flags counts as kneel.
    if ((marker->flags & RMF_KNEEL) != 0) cap = MOVE_KNEEL;
    // The link ahead starts from the marker's own cap and can lift it back to run; the link behind
    // starts from run, so it adds a limit only through its own bits.
    const int32_t ahead = LinkCap(*marker, MoveInfo.GetMarkerAfter(m), cap);
    const uint16_t before = MoveInfo.GetMarkerBefore(m);
    // Turns the no-marker value into -1, which LinkCap treats as no neighbour.
    const int32_t behind = LinkCap(*marker, before == 0xFFFF ? -1 : before, MOVE_RUN);
    // Relies on the mode constants rising from crawl to run. With a kneel marker, all three bits
    // set ahead and kind 3 behind, ahead is kneel and behind is crawl, so the limit is crawl.
    const int32_t limit = ahead < behind ? ahead : behind;
    // The limit can only lower the mode; a unit already at or below it is not raised.
    if (limit < MoveMode) SetMovementMode(limit, 1);
}
