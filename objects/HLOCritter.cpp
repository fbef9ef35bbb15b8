/*
 * Runs small ambient animals in groups: they wander, idle, call, take fright and die. The manager
 * makes a group inside a region and on each update lets one member watch for soldiers and dogs; a
 * sighting sets the group's Alarmed flag, which its critters read through their Group pointer.
 * Each critter picks a destination, steers toward it with its collision probe, then lets the rule
 * set turn speed, rest and finished animations into state changes. A state supplies the speed
 * limits and animation, so movement depends on having entered the right state first. The manager
 * must exist before a critter can change state, and the script functions steer a group by its
 * index.
 */
#include "objects/HLOCritter.h"

#include <cmath>
#include <vector>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "ai/Giblets.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/RuleSet.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "objects/Unit.h"
#include "player/AnimSlots.h"
#include "world/BlastManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

CCritterManager* g_pCritterManager = nullptr;

namespace hlocritter {

constexpr int32_t kFirstSlot = 276;
// Species s uses feature type 9 + s, so species 0 is type 9 and species 5 is type 14.
constexpr int32_t kFeatureTypeFirstCritter = 9;
constexpr float kProbeRadius[kCritterSpecies] = {20, 20, 40, 40, 40, 5};
// Goats call with the sheep's bank and sheep with the goats'; a rabbit makes no calls.
constexpr const char* kBankNames[kCritterSpecies] = {nullptr, "Chicken.sbk", "Sheep.sbk", "Goats.sbk",
                                                     "Horses.sbk", "Rats.sbk"};
// The tables from here to kTurn are indexed by species in the order rabbit, chicken, goat, sheep,
// horse, rat, the same order as the kind entries.
constexpr float kWalkSpeed[kCritterSpecies] = {100, 50, 100, 200, 300, 500};
constexpr float kWalkAccel[kCritterSpecies] = {100, 50, 50, 200, 300, 500};
constexpr float kRunSpeed[kCritterSpecies] = {800, 400, 500, 500, 500, 700};
constexpr float kRunAccel[kCritterSpecies] = {800, 400, 400, 400, 400, 700};
constexpr float kTurn[kCritterSpecies] = {140, 180, 140, 140, 140, 270};
// Gap between the ground and the underside of the probe sphere. A rabbit's sphere of radius 20 is
// centred 35 above its origin, so it reaches down to 15.
constexpr float kGroundClearance = 15.0f;
constexpr float kArrival = 20.0f;
// Larger than kArrival on purpose of order: a critter within 50 units of its goal may be given a
// new one, while it comes to rest only within 20. An alarmed critter can thus run on without
// stopping.
constexpr float kWanderReach = 50.0f;
constexpr float kLeastWander = 100.0f;
constexpr int kWanderSteps = 10;
constexpr float kCallRange = 300.0f;
constexpr float kCallHearing = 2000.0f;
constexpr int kCallEvent = 18;
constexpr uint32_t kProbeQuery = 0x71;
constexpr float kBlockedFit = 0.4f;
constexpr float kBlendRate = 3.0f;
constexpr float kDefaultRange = 500.0f;

// Builds one table row. Each species owns seven consecutive slots for eight states, since states 0
// and 1 share the first. Species 2 in state 3 gets 276 + 14 + 2 = 292; its state 7 gets 296, and
// species 3 starts at 297.
constexpr CritterStateInfo Row(int32_t species, int32_t state)
{
    const int32_t slot = kFirstSlot + 7 * species + (state == 0 ? 0 : state - 1);
    switch (state) {
    case 0: return {slot, 4, 0, 0, 0, 0};
    case 1: return {slot, 5, 0, 0, 0, 1};
    case 2: return {slot, 4, kWalkSpeed[species], kWalkAccel[species], kTurn[species], 1};
    case 3: return {slot, 4, kRunSpeed[species], kRunAccel[species], kTurn[species], 1};
    case 7: return {slot, 5, 0, 0, 0, 1};
    default: return {slot, 4, 0, 0, 0, 1};
    }
}

uint32_t RandomBelow(int n) { return static_cast<uint32_t>(RandIntBelow(n)); }

// Squared distance that ignores height, so limits compared with it must be squared too: a reach of
// 50 is tested as 2500.
float Horizontal2(const FVEC3& a, const FVEC3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Returns null when the statistics hold no record for the species; CreateGroup then makes no
// group.
const FeatureStat* CritterStat(int32_t species)
{
    for (const FeatureStat& stat : g_featureStats)
        if (stat.featureType == kFeatureTypeFirstCritter + species) return &stat;
    return nullptr;
}

}  // namespace hlocritter

// Spells out states 0 to 7 of one species. The count has to agree with kCritterStates, because
// PlayStateAnim finds a row as state + kCritterStates * Species.
#define CRITTER_ROWS(s) hlocritter::Row(s, 0), hlocritter::Row(s, 1), hlocritter::Row(s, 2), hlocritter::Row(s, 3), hlocritter::Row(s, 4), hlocritter::Row(s, 5), hlocritter::Row(s, 6), hlocritter::Row(s, 7)
const CritterStateInfo CritterStateTable[kCritterStates * kCritterSpecies] = {
    CRITTER_ROWS(0), CRITTER_ROWS(1), CRITTER_ROWS(2), CRITTER_ROWS(3), CRITTER_ROWS(4), CRITTER_ROWS(5)};
#undef CRITTER_ROWS

// ---- The critter ----

CHLOCritter::CHLOCritter(const _HLODEF& def, const StatHead* stat, int32_t species) : CHLO(def, stat)
{
    // A species out of range becomes 0, since it indexes the constant tables below without another
    // check.
    Species = species >= 0 && species < kCritterSpecies ? species : 0;
    const uint32_t now = GameMilliseconds();
    // The random spread keeps critters made in the same moment from idling, moving and calling in
    // step.
    NextIdleTime = now + 3000 + hlocritter::RandomBelow(3000);
    NextMoveTime = now + 5000 + hlocritter::RandomBelow(25000);
    NextSoundTime = now + 5000 + hlocritter::RandomBelow(10000);
    MoveProbe.SetGravity(9.81f);
    MoveProbe.SetCollisionMode(1);
    // The probe's own class bits: none, as for any object that is not a soldier.
    MoveProbe.SetQueryFlags(0);
    MoveProbe.sphereCount = 1;
    // The sphere rides clear of the ground (as a soldier's does), so that the probe finds the
    // ground below it rather than sliding along it.
    MoveProbe.SetSphere(0, FVEC3{0, hlocritter::kProbeRadius[Species] + hlocritter::kGroundClearance, 0},
                        hlocritter::kProbeRadius[Species]);
    if (hlocritter::kBankNames[Species] != nullptr && g_pSoundManager != nullptr)
        SoundBank = g_pSoundManager->LoadSoundBank(hlocritter::kBankNames[Species], 1);
    Flags |= HLOF_TURNED;
    Flags2 |= HLOF2_COPYLIGHTS;
    if (Instance != nullptr) {
        Instance->SetVisible(1, 1);
        Instance->SetCollidable(1, 1);
        Instance->owner = this;
        // Damage to the model reaches the critter through the instance's owner, so owner has to be
        // set for it to work. The striking instance may be null or have no owner; the attacker is
        // then null.
        Instance->SetDamageCallback([](CEnvInstance* instance, float amount, CEnvInstance* other) -> int {
            CHLO* self = instance != nullptr ? instance->owner : nullptr;
            if (self != nullptr) self->Hit(nullptr, amount, other != nullptr ? other->owner : nullptr);
            return 0;
        });
    }
}

// Decides by Type alone, so the critter types must stay contiguous from rabbit to rat. Null or
// another kind of object gives null.
CHLOCritter* CHLOCritter::AsCritter(CHLO* hlo)
{
    return hlo != nullptr && hlo->Type >= HLOT_CRITTER_RABBIT && hlo->Type <= HLOT_CRITTER_RAT
               ? static_cast<CHLOCritter*>(hlo)
               : nullptr;
}

// The species indexes both tables unchecked and must be 0 to 5. Names and makers have to keep the
// same order.
HLOKindEntry CHLOCritter::KindEntry(int32_t species)
{
    static constexpr const char* kNames[kCritterSpecies] = {"CHLOCritterRabbit", "CHLOCritterChicken",
                                                            "CHLOCritterGoat",   "CHLOCritterSheep",
                                                            "CHLOCritterHorse",  "CHLOCritterRat"};
    using Make = CHLO* (*)(const _HLODEF&, const StatHead*);
    static constexpr Make kMakers[kCritterSpecies] = {
        [](const _HLODEF& d, const StatHead* s) -> CHLO* { MEM_OWNER("CHLOCritter", "NewHLO_callback"); return new CHLOCritterRabbit(d, s); },
        [](const _HLODEF& d, const StatHead* s) -> CHLO* { MEM_OWNER("CHLOCritter", "NewHLO_callback"); return new CHLOCritterChicken(d, s); },
        [](const _HLODEF& d, const StatHead* s) -> CHLO* { MEM_OWNER("CHLOCritter", "NewHLO_callback"); return new CHLOCritterGoat(d, s); },
        [](const _HLODEF& d, const StatHead* s) -> CHLO* { MEM_OWNER("CHLOCritter", "NewHLO_callback"); return new CHLOCritterSheep(d, s); },
        [](const _HLODEF& d, const StatHead* s) -> CHLO* { MEM_OWNER("CHLOCritter", "NewHLO_callback"); return new CHLOCritterHorse(d, s); },
        [](const _HLODEF& d, const StatHead* s) -> CHLO* { MEM_OWNER("CHLOCritter", "NewHLO_callback"); return new CHLOCritterRat(d, s); },
    };
    HLOKindEntry entry;
    entry.className = kNames[species];
    entry.construct = kMakers[species];
    return entry;
}

// Any hit kills, whatever its amount. The Alive test makes a second hit do nothing, so a critter
// bursts once.
void CHLOCritter::Hit(const FVEC3* /*point*/, float /*amount*/, CHLO* /*attacker*/)
{
    if (Alive == 0) return;
    Burst();
    Alive = 0;
    Activate(0);
}

void CHLOCritter::Strike(const FVEC3* point, float amount, CHLO* attacker) { Hit(point, amount, attacker); }

// Goat, sheep and horse answer a strike with action 7 of the rule set instead of bursting; a state
// with no rule for it ignores the strike.
void CHLOCritterGoat::Strike(const FVEC3*, float, CHLO*) { RequestAction(7); }
void CHLOCritterSheep::Strike(const FVEC3*, float, CHLO*) { RequestAction(7); }
void CHLOCritterHorse::Strike(const FVEC3*, float, CHLO*) { RequestAction(7); }

void CHLOCritter::Burst() { GibletsBurstCritter(this, Species); }

// Measures the full distance, height included, and counts the limit itself as inside. A negative
// range therefore matches nothing.
int CHLOCritter::IsThreatenedBy(const CHLO* other, float range) const
{
    if (other == nullptr) return 0;
    FVEC3 here, there;
    GetPosition(&here);
    other->GetPosition(&there);
    return Vec3Length(Vec3Sub(there, here)) <= range ? 1 : 0;
}

int CHLOCritterChicken::IsThreatenedBy(const CHLO* other, float range) const
{
    // A chicken only minds a soldier that runs at it.
    if (other != nullptr && other->Type == HLOT_SOLDIER && other->IsUnit()) {
        // A soldier in another move mode, or standing still, is ignored however near it is. Dogs
        // skip this test and are judged by distance alone.
        const auto* soldier = static_cast<const CHLOUnit*>(other);
        if (soldier->MoveMode != 3 || soldier->CurrentSpeed == 0.0f) return 0;
    }
    return CHLOCritter::IsThreatenedBy(other, range);
}

// Returns 1 only when the rule set has a transition for the action from the current state, and
// enters the new state at once. Without a manager each request is refused.
int CHLOCritter::RequestAction(int32_t action)
{
    const int32_t next = g_pCritterManager != nullptr ? g_pCritterManager->NextState(action, State) : -1;
    if (next < 0) return 0;
    SetState(next);
    return 1;
}

void CHLOCritter::SetState(int32_t state)
{
    // State keeps the true value, even the dead state, for which PlayStateAnim shows another row.
    State = state;
    PlayStateAnim(state);
}

void CHLOCritter::PlayStateAnim(int32_t state)
{
    // The dead state has no row of its own: it shows the species' dying row.
    if (state == kCritterDeadState) state = 7;
    if (state < 0 || state >= kCritterStates) return;
    const int32_t row = state + kCritterStates * Species;
    const CritterStateInfo& info = CritterStateTable[row];
    // Play mode 2 keeps everything from the previous state, the speed limits as well as the
    // animation.
    if (info.PlayMode == 2) return;
    // The limits are taken before the model is looked at, so they hold without an animated model
    // too. The clamp acts at once: a goat running at 500 that enters the walk drops to 100, and a
    // state with MaxSpeed 0 stops it.
    MaxSpeed = info.MaxSpeed;
    Accel = info.Accel;
    TurnRate = info.TurnRate;
    if (Speed > MaxSpeed) Speed = MaxSpeed;
    AnimRow = row;
    if (Instance == nullptr || (Instance->stateFlags & INSTS_ANIMATED) == 0) return;
    auto* anim = static_cast<CAnimInstance*>(Instance);
    if (info.PlayMode == 1) {
        anim->PlayAnim(0, nullptr, 0, 0, hlocritter::kBlendRate);
        return;
    }
    const int32_t loops = info.PlayMode == 3 ? -99998 : info.PlayMode == 4 ? -99999 : 0;
    CAnim* wanted = GetSlotAnim(info.AnimSlot);
    // The same animation is left running if its loop setting already fits, which avoids a visible
    // restart. States 0 and 1 share a slot but differ in loop setting, so going from the looping
    // state 0 to the single play of state 1 does start it again.
    if (wanted != nullptr && anim->GetLayerAnim(0) == wanted) {
        const int32_t playing = anim->layers[0].loops;
        if (playing == loops || (playing >= 0 && loops == 0)) return;
    }
    anim->PlayAnim(0, wanted, loops, info.PlayParam, hlocritter::kBlendRate);
}

void CHLOCritter::Process()
{
    // Only an active critter picks goals. This runs before ProcessCritter, which may replace the
    // chosen goal with the flee waypoint in the same frame.
    if ((Flags & HLOF_ACTIVE) != 0) ChooseWanderTarget();
    ProcessCritter();
}

void CHLOCritter::ChooseWanderTarget()
{
    if (FramesSinceDrawn() > 2 || Group == nullptr) return;
    // Refreshed on each pass, so a critter goes back to walking once the group's alarm is cleared.
    Running = Group->Alarmed;
    FVEC3 here;
    GetPosition(&here);
    if (hlocritter::Horizontal2(here, Destination) > hlocritter::kWanderReach * hlocritter::kWanderReach) return;
    const uint32_t now = GameMilliseconds();
    // A calm critter waits out its timer; an alarmed one takes a new goal as soon as it is near
    // the last.
    if (now < NextMoveTime && Group->Alarmed == 0) return;
    // The state has to change before the goal does: in state 0 MaxSpeed and TurnRate are 0, so the
    // critter could neither turn nor gain speed. A refused calm request leaves the timer alone and
    // is tried again on the next pass; an alarmed critter gets its goal regardless.
    if (RequestAction(Running != 0 ? 3 : 2) == 0 && Group->Alarmed == 0) return;
    // Up to eight tries for a goal at least 100 units away. If none qualifies, the last one
    // stands.
    for (int tries = 0; tries < 8; ++tries) {
        FVEC3 target = here;
        const QuadNode* leaf = g_pQuadTree != nullptr ? NavLeafAt(here) : nullptr;
        if (leaf != nullptr) {
            int direction = RandIntBelow(4);
            // Walks from leaf to leaf over walkable neighbours, trying north, east, south and west
            // in turn from the current direction. On open ground with equal leaves, starting
            // north, ten steps make two full loops and then one step north and one east, so the
            // goal stays near. A leaf with no walkable neighbour ends the walk early.
            for (int step = 0; step < hlocritter::kWanderSteps; ++step) {
                const QuadNode* next = nullptr;
                for (int k = 0; k < 4 && next == nullptr; ++k) {
                    const int d = (direction + k) & 3;
                    const QuadNode* n = d == 0 ? g_pQuadTree->GetNorthNeighbour(*leaf)
                                        : d == 1 ? g_pQuadTree->GetEastNeighbour(*leaf)
                                        : d == 2 ? g_pQuadTree->GetSouthNeighbour(*leaf)
                                                 : g_pQuadTree->GetWestNeighbour(*leaf);
                    if (n != nullptr && n->IsWalkable()) next = n;
                }
                if (next == nullptr) break;
                leaf = next;
                direction = (direction + 1) & 3;
            }
            FVEC3 centre{leaf->centreX, here.y, leaf->centreZ};
            // The leaf's marker, where there is one, supplies the position with its height;
            // otherwise the leaf's centre is used at the critter's present height.
            if (g_pMarkerManager != nullptr && leaf->marker < g_pMarkerManager->GetCount())
                centre = g_pMarkerManager->GetMarkerPosition(leaf->marker);
            const float s = leaf->half;
            target = FVEC3{centre.x + RandFloatRange(-s, s), centre.y, centre.z + RandFloatRange(-s, s)};
        } else {
            // A level without a walkable tree: a wander of a few hundred units around.
            target = FVEC3{here.x + RandFloatRange(-400.0f, 400.0f), here.y, here.z + RandFloatRange(-400.0f, 400.0f)};
        }
        Destination = target;
        if (hlocritter::Horizontal2(here, target) >= hlocritter::kLeastWander * hlocritter::kLeastWander) break;
    }
    // The wait of 5 to 30 seconds counts from the choice of the goal, not from the arrival, so a
    // long walk uses up part of it.
    NextMoveTime = now + 5000 + hlocritter::RandomBelow(25000);
}

void CHLOCritter::ProcessCritter()
{
    // A critter not drawn for more than two frames stands still altogether: no animation,
    // movement, calls or flight.
    if (Alive == 0 || FramesSinceDrawn() > 2) return;
    if (g_pBlastManager != nullptr) g_pBlastManager->DamageUnit(this, nullptr);
    // The blast step above may have killed the critter, so Alive is asked a second time before
    // anything else is done with it.
    if (Alive == 0) return;
    if (Instance != nullptr) {
        if ((Instance->stateFlags & INSTS_ANIMATED) != 0) static_cast<CAnimInstance*>(Instance)->Animate();
        else Instance->UpdateAnim();
    }
    const uint32_t now = GameMilliseconds();
    FVEC3 here;
    GetPosition(&here);
    const bool alarmed = Group != nullptr && Group->Alarmed != 0;

    // The ambient call, heard only near the first camera.
    if (now > NextSoundTime && SoundBank != nullptr) {
        if (g_pCameraManager != nullptr && g_pSoundManager != nullptr) {
            const int32_t camera = g_pCameraManager->GetActiveCamera(0);
            if (camera >= 0 && Vec3Length(Vec3Sub(g_pCameraManager->GetCameraPosition(camera), here)) <= hlocritter::kCallHearing)
                g_pSoundManager->PlaySound3D(SoundBank, hlocritter::kCallEvent, &here, hlocritter::kCallRange, 7, 7);
        }
        // The timer moves on even when the camera was too far to hear, so a critter does not call
        // at once when the camera comes near. Alarmed critters call every 1 to 4 seconds, calm
        // ones every 5 to 15.
        NextSoundTime = now + (alarmed ? 1000 + hlocritter::RandomBelow(3000) : 5000 + hlocritter::RandomBelow(10000));
    }

    // An alarmed group with a flee waypoint runs to it and vanishes there.
    if (alarmed && Group->FleeWaypoint >= 0 && g_pWaypointManager != nullptr) {
        if (const FVEC3* flee = g_pWaypointManager->GetPosition(Group->FleeWaypoint)) {
            Running = 1;
            // Written again each frame, so neither a wander goal nor a blocked step can turn the
            // critter away from the waypoint for long.
            Destination = *flee;
            if (hlocritter::Horizontal2(here, *flee) <= hlocritter::kArrival * hlocritter::kArrival) {
                // UpdateGroup reads this mark after the alarm is over, to tell a critter that fled
                // from one that is merely inactive.
                AtFleePoint = 1;
                Activate(0);
                return;
            }
        }
    } else {
        AtFleePoint = 0;
    }

    FVEC3 rotation;
    GetRotation(&rotation);
    const float dt = GameFrameTime();
    if (hlocritter::Horizontal2(here, Destination) <= hlocritter::kArrival * hlocritter::kArrival) {
        Moving = 0;
        // States 4 to 6 are the idle variations; they are left to run until FinishIdleTime. Speed
        // is not cleared here: entering a state with MaxSpeed 0 does that.
        if (State < 4 || State > 6) RequestAction(1);
    } else {
        Moving = 1;
        // Yaw 0 points along +z and grows toward +x: a goal 100 units away along +x gives
        // atan2(100, 0), or 90 degrees.
        const float wanted = WrapAngle(std::atan2(Destination.x - here.x, Destination.z - here.z) * kRadiansToDegrees);
        const float difference = AngleDifference(rotation.y, wanted);
        // Differences up to one degree are left alone, so the critter does not twitch about its
        // heading.
        if (std::fabs(difference) > 1.0f) rotation.y = ApproachAngle(rotation.y, wanted, TurnRate * dt, 0.0f, 1);
        // It gains speed only when facing within 15 degrees of the goal. Otherwise it stops and
        // turns on the spot, which keeps it from circling a goal close by.
        if (std::fabs(AngleDifference(rotation.y, wanted)) <= 15.0f) {
            const float remaining = std::sqrt(hlocritter::Horizontal2(here, Destination));
            // Braking starts once the remaining distance is at most Speed * Speed / Accel, twice
            // what an even stop takes. A rabbit walking at 100 with Accel 100 begins 100 units
            // out, though it needs only 50. The tests for zero guard both divisions.
            const bool brake = Speed > 0.0f && Accel > 0.0f && remaining / Speed <= Speed / Accel;
            if (brake) Speed = alarmed ? 0.0f : std::fmax(Speed - Accel * dt, 0.0f);
            else Speed = std::fmin(Speed + Accel * dt, MaxSpeed);
        } else {
            Speed = 0.0f;
        }
        FVEC3 direction;
        AnglesToDirection(FVEC3{0.0f, rotation.y, 0.0f}, direction);
        // The probe keeps its own position between frames. It is set back to the critter when it
        // has no zone yet or when something else has moved the critter by more than one unit;
        // smaller differences are left.
        if (MoveProbe.zone == nullptr || Vec3LengthSq(Vec3Sub(MoveProbe.position, here)) > 1.0f) {
            if (MoveProbe.zone == nullptr) MoveProbe.onGround = 1;
            MoveProbe.position = here;
            if (ParentInstance != nullptr) MoveProbe.zone = ParentInstance;
        }
        MoveProbe.facing = direction;
        MoveProbe.speed = Speed;
        MoveProbe.steering = FVEC3{};
        float fit = 1.0f;
        const FVEC3 start = MoveProbe.position;
        // The critter's own model is no obstacle to its probe.
        int result = PROBE_MOVED;
        if (Instance != nullptr && g_pEnvironment != nullptr) {
            // The earlier collidable setting is kept and put back, so a model that was not
            // collidable before does not become so.
            const int own = Instance->SetCollidable(0, 1);
            result = MoveProbe.Move(Instance, nullptr, this, hlocritter::kProbeQuery, &fit);
            Instance->SetCollidable(own, 1);
        }
        // When a slide achieves less than 0.4 of the step, the goal becomes the critter's own
        // place. On the next frame it counts as arrived and rests instead of pushing against the
        // obstacle.
        if (result == PROBE_SLID && fit < hlocritter::kBlockedFit) Destination = start;
        // Stepping onto another instance makes that one the parent and light source, so the
        // critter's lighting follows the ground it stands on.
        if (MoveProbe.groundInstance != nullptr && MoveProbe.groundInstance != ParentInstance) {
            SetParentInstance(MoveProbe.groundInstance);
            SetLightSource(MoveProbe.groundInstance);
        }
        SetRotation(&rotation);
        if (Instance != nullptr) Instance->SetPosition(MoveProbe.position, 1);
    }
    CopyLights();
    // Comes last because its conditions read the Speed and Moving values just worked out.
    UpdateState();
}

// Tries the actions in order and takes each one that has a rule from the current state and whose
// condition holds. State may change inside the loop, so later actions are asked from the new state
// and several changes can pass in one frame. Actions above 3 have no condition here and come only
// through RequestAction.
void CHLOCritter::UpdateState()
{
    const uint32_t now = GameMilliseconds();
    const CAnimInstance* anim = Instance != nullptr && (Instance->stateFlags & INSTS_ANIMATED) != 0
                                    ? static_cast<const CAnimInstance*>(Instance)
                                    : nullptr;
    for (int32_t action = 0; action < kCritterActions; ++action) {
        const int32_t next = g_pCritterManager != nullptr ? g_pCritterManager->NextState(action, State) : -1;
        if (next < 0) continue;
        bool holds = false;
        switch (action) {
        // Action 0 means the animation has ended; without an animated model it counts as ended at
        // once.
        case 0: holds = anim == nullptr || anim->IsLayerPlaying(0) == 0; break;
        // An idle variation ends by its timer, any other state by the critter having come to rest.
        case 1: holds = (State >= 4 && State <= 6) ? now > FinishIdleTime : Moving == 0; break;
        case 2: holds = Speed > 0.0f && Running == 0; break;
        case 3: holds = Speed > 0.0f && Running == 1; break;
        default: break;
        }
        if (!holds) continue;
        // The end of the dying animation is the moment of death. The critter is not deactivated
        // here, so UpdateGroup has to test Alive besides the active flag.
        if (action == 0 && next == kCritterDeadState) Alive = 0;
        SetState(next);
    }
    // Only the resting state 0 starts a variation, one of actions 4 to 6. It lasts 2 to 3 seconds,
    // and the next may begin 3 to 6 seconds after this one began. The timers move on even if the
    // request is refused.
    if (State == 0 && now > NextIdleTime) {
        NextIdleTime = now + 3000 + hlocritter::RandomBelow(3000);
        FinishIdleTime = now + 2000 + hlocritter::RandomBelow(1001);
        RequestAction(4 + RandIntBelow(3));
    }
}

// ---- The manager ----

CCritterManager::CCritterManager()
{
    MEM_OWNER("CCritterManager", "CCritterManager");
    // The rule set object is kept even if its file is missing, so NextState can still be asked.
    m_rules = new CRuleSet;
    if (!FileExists("CritterStateRules.txt")) {
        DebugMessage("STATE RULES MISSING: \"CritterStateRules.txt\" was not found; every critter request is refused");
    } else if (!m_rules->Read("CritterStateRules.txt")) {
        DebugMessage("State rules \"CritterStateRules.txt\" stopped before END_RULES");
    }
    Init();
}

CCritterManager::~CCritterManager()
{
    Init();
    MEM_OWNER("CCritterManager", "~CCritterManager");
    delete m_rules;
}

// Empties each group slot, and serves as both first setup and teardown. Only the pointer arrays
// are freed: the critters were made through the object manager and are not deleted here.
void CCritterManager::Init()
{
    for (CCritterGroup& group : m_groups) {
        MEM_OWNER("CCritterManager", "Init");
        delete[] group.Critters;
        group = CCritterGroup{};
    }
    m_count = 0;
}

int32_t CCritterManager::NextState(int32_t action, int32_t state) const
{
    return m_rules != nullptr ? m_rules->NextState(action, state) : -1;
}

// Returns the group's index, or -1 with no slot taken. All checks that can refuse the group come
// before the slot is written, since a Count above 0 is what marks a slot as used.
int32_t CCritterManager::CreateGroup(int32_t species, uint32_t count, float range, int32_t regionId)
{
    if (species < 0 || species >= kCritterSpecies) {
        DebugMessage("Critters: species %d is not one of 0 to 5, no group made", species);
        return -1;
    }
    const _REGION* region = g_pRegionManager != nullptr ? g_pRegionManager->GetRegion(regionId) : nullptr;
    if (region == nullptr) {
        DebugMessage("Critters: no region %d, no group made", regionId);
        return -1;
    }
    if (count == 0 || g_pHLOManager == nullptr) return -1;
    if (range < 0.0f) range = hlocritter::kDefaultRange;
    int32_t index = -1;
    for (int32_t i = 0; i < kCritterGroups && index < 0; ++i)
        if (m_groups[i].Count == 0) index = i;
    if (index < 0) {
        DebugMessage("Critters: all %d groups are in use, no group made", kCritterGroups);
        return -1;
    }
    const FeatureStat* stat = hlocritter::CritterStat(species);
    if (stat == nullptr) {
        DebugMessage("Critters: the feature statistics hold no record for species %d, no group made", species);
        return -1;
    }
    CCritterGroup& group = m_groups[index];
    group.Count = count;
    group.AlarmRange = range;
    group.Cursor = 0;
    group.Alarmed = 0;
    group.FleeWaypoint = -1;
    {
        MEM_OWNER("CCritterManager", "CreateGroup");
        // The parentheses start each entry at null. An entry whose critter cannot be made stays
        // null, and UpdateGroup allows for that.
        group.Critters = new CHLOCritter*[count]();
    }
    FVEC3 centre, half;
    if (region->kind == REGION_SPHERE) {
        centre = region->sphere.centre;
        // A sphere is reduced to the cube around it, and the places are drawn from that cube.
        half = FVEC3{region->sphere.radius, region->sphere.radius, region->sphere.radius};
    } else {
        centre = region->box.centre;
        half = region->box.halfExtents;
    }
    CEnvObject* model = g_pEnvironment != nullptr ? g_pEnvironment->FindEnvObject(stat->modelName) : nullptr;
    if (model == nullptr && g_pEnvironment != nullptr) model = g_pEnvironment->FindOrLoadModel(-1, stat->modelName);
    // A missing model is only reported; the critters are still created, with no model in their
    // record.
    if (model == nullptr) DebugMessage("Unable to find model %s", stat->modelName);
    // The ground under every place is probed before any critter of the group exists: the probe
    // would otherwise stand a critter on the back of one made before it.
    struct Place {
        FVEC3 at;
        int found;
        CEnvInstance* ground;
    };
    std::vector<Place> places(count);
    for (Place& place : places) {
        place.at = FVEC3{centre.x + RandFloatRange(-half.x, half.x), centre.y + RandFloatRange(-half.y, half.y),
                         centre.z + RandFloatRange(-half.z, half.z)};
        _HITINFO hit;
        place.found = g_pEnvironment != nullptr ? g_pEnvironment->ProbeVertical(place.at, 10000.0f, hit, 1) : 0;
        // The probe's answer carries the ground's point in world space.
        if (place.found != 0) place.at = hit.hitPoint;
        place.ground = place.found != 0 ? hit.instance : nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // The record is borrowed from the manager and handed back straight after the object is
        // made, so it must not be used past GiveRecord.
        _HLODEF* def = g_pHLOManager->TakeRecord();
        _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, stat->modelName, "model name");
        _HLODEF::CopyName(def->StatName, sizeof def->StatName, stat->name, "stat name");
        def->StatType = STAT_FEATURE;
        def->EnvObject = model;
        def->InstanceKind = -1;
        def->ID = -1;
        const int found = places[i].found;
        def->Position = places[i].at;
        CHLO* made = g_pHLOManager->CreateHLO(*def);
        g_pHLOManager->GiveRecord(def);
        CHLOCritter* critter = CHLOCritter::AsCritter(made);
        if (critter == nullptr) continue;
        if (made->ID == -1) made->ID = g_pHLOManager->GetNextFreeID();
        critter->Activate(1);
        group.Critters[i] = critter;
        // Points into the manager's own table of groups, so the slots must not move while critters
        // refer to them.
        critter->Group = &group;
        if (found != 0) {
            // The goal starts as the critter's own place, so it rests until its first move time
            // instead of heading for the origin.
            critter->Destination = places[i].at;
            if (places[i].ground != nullptr) {
                critter->SetParentInstance(places[i].ground);
                critter->SetLightSource(places[i].ground);
            }
            if (critter->Instance != nullptr) critter->Instance->Enable();
            critter->CopyLights();
        } else {
            // With no ground below its place the critter is made but set dead and inactive, and
            // UpdateGroup does not wake the dead. It still takes up its entry in the group.
            critter->Alive = 0;
            critter->Activate(0);
        }
        const FVEC3 turn{0.0f, RandFloatRange(0.0f, 360.0f), 0.0f};
        critter->SetRotation(&turn);
    }
    ++m_count;
    return index;
}

void CCritterManager::Update()
{
    for (CCritterGroup& group : m_groups)
        if (group.Count > 0) UpdateGroup(group);
}

// One member watches per call and the cursor then moves on, so a group of ten active critters
// needs ten updates for each to look once. The cost stays low, but an alarm can come a few updates
// late.
void CCritterManager::UpdateGroup(CCritterGroup& group)
{
    auto active = [&group](uint32_t i) {
        return group.Critters[i] != nullptr && (group.Critters[i]->Flags & HLOF_ACTIVE) != 0;
    };
    // Searches in a circle starting after the given entry and ending with that entry itself: with
    // four critters, from 3 it tries 0, 1, 2 and 3. When none is active it returns the start, so
    // the caller must test active again.
    auto nextActive = [&group, &active](uint32_t from) {
        for (uint32_t k = 1; k <= group.Count; ++k) {
            const uint32_t i = (from + k) % group.Count;
            if (active(i)) return i;
        }
        return from;
    };
    if (group.Cursor >= group.Count) group.Cursor = 0;
    if (!active(group.Cursor)) group.Cursor = nextActive(group.Cursor);
    const uint32_t now = GameMilliseconds();
    for (uint32_t i = 0; i < group.Count; ++i) {
        CHLOCritter* critter = group.Critters[i];
        if (critter == nullptr || active(i) || critter->Alive == 0 || group.Alarmed != 0) continue;
        // A critter that fled comes back in two steps once the alarm is over: first the mark is
        // cleared and a wait of 5 to 30 seconds set, then a later update activates it when that
        // time has passed.
        if (critter->AtFleePoint == 1) {
            critter->AtFleePoint = 0;
            critter->NextMoveTime = now + 5000 + hlocritter::RandomBelow(25000);
        } else if (now > critter->NextMoveTime) {
            critter->Activate(1);
        }
    }
    CHLOCritter* watcher = group.Critters[group.Cursor];
    // The active test must come before Alive, because the watcher is null when the cursor stands
    // on an empty entry.
    if (active(group.Cursor) && watcher->Alive != 0 && group.Alarmed == 0) {
        for (int32_t player = 0; player < kHLOPlayers && group.Alarmed == 0; ++player) {
            for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
                for (CHLO* other = g_pHLOManager->GetActiveList(player, type); other != nullptr; other = other->Next) {
                    if (watcher->IsThreatenedBy(other, group.AlarmRange)) {
                        // This step raises the alarm but does not lower it; CritterGroupSetA does
                        // that.
                        group.Alarmed = 1;
                        break;
                    }
                }
            }
        }
    }
    group.Cursor = nextActive(group.Cursor);
}

void CreateCritterManager()
{
    MEM_OWNER("CCritterManager", "CreateCritterManager");
    // An earlier manager is deleted first, so calling this twice leaves one manager with empty
    // groups.
    delete g_pCritterManager;
    g_pCritterManager = new CCritterManager;
}

void DeleteCritterManager()
{
    MEM_OWNER("CCritterManager", "DeleteCritterManager");
    delete g_pCritterManager;
    g_pCritterManager = nullptr;
}

void InitialiseCritterGroups()
{
    if (g_pCritterManager != nullptr) g_pCritterManager->Init();
}

void UpdateCritterGroups()
{
    // The object manager is tested here because UpdateGroup walks its lists without a check.
    if (g_pCritterManager != nullptr && g_pHLOManager != nullptr) g_pCritterManager->Update();
}

// ---- Script functions ----

namespace critterscript {

namespace {
// Shared lookup for the script functions: an unknown index or an empty slot gives a message naming
// the caller, and null.
CCritterGroup* Group(const char* function, int32_t index)
{
    CCritterGroup* group = g_pCritterManager != nullptr ? g_pCritterManager->GetGroup(index) : nullptr;
    if (group == nullptr || group->Count == 0) {
        DebugMessage("%s: no critter group %d", function, index);
        return nullptr;
    }
    return group;
}
}  // namespace

int32_t CritterCreateGroup(int32_t species, int32_t count, int32_t regionId, float range)
{
    if (g_pCritterManager == nullptr) return -1;
    // Checked while still signed: a count of -1 would turn into more than four billion in the cast
    // below.
    if (count <= 0) {
        DebugMessage("CritterCreateGroup: a group of %d critters", count);
        return -1;
    }
    // The region and range swap places here, as CreateGroup takes the range first.
    return g_pCritterManager->CreateGroup(species, static_cast<uint32_t>(count), range, regionId);
}

int CritterGroupSetA(int32_t group, int32_t alarmed)
{
    CCritterGroup* g = Group("CritterGroupSetA", group);
    if (g == nullptr) return 0;
    // Clearing the alarm also lets UpdateGroup bring fled critters back, though the next watcher
    // may raise it again if the threat is still near.
    g->Alarmed = alarmed != 0 ? 1 : 0;
    return 1;
}

int CritterGroupSetB(int32_t group, int32_t waypoint)
{
    CCritterGroup* g = Group("CritterGroupSetB", group);
    if (g == nullptr) return 0;
    // A waypoint of -1 is accepted and removes the flee point; an alarmed group then runs between
    // wander goals.
    if (waypoint != -1 && (g_pWaypointManager == nullptr || waypoint < 0 || waypoint >= g_pWaypointManager->GetCount())) {
        DebugMessage("CritterGroupSetB: no waypoint %d", waypoint);
        return 0;
    }
    g->FleeWaypoint = waypoint;
    return 1;
}

int CritterGroupSetRange(int32_t group, float range)
{
    CCritterGroup* g = Group("CritterGroupSetRange", group);
    if (g == nullptr) return 0;
    // Stored as given. Unlike in CreateGroup, a negative range does not become 500 but keeps the
    // group from noticing anything.
    g->AlarmRange = range;
    return 1;
}

}  // namespace critterscript
