// The automatic movement rules: rule numbers tested every frame against the soldier's condition,
// so that a state completes or chains into the next by itself (rule 0 when its animation has
// ended, with the completion actions of the states that need one: telling the level, leaping,
// turning about, stepping off a ladder, breaking out of a strangle hold).
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/ServiceTrace.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/BikeBehaviours.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/SwitchManager.h"

namespace gruntautorules {

// The rule numbers tested every frame, in order; every other rule is only ever requested.
constexpr int32_t kAutomaticRules[] = {0,  1,  2,  3,  5,  6,  40, 41, 42,  43,  47,  48,  49,  50,  51,  56, 57,
                                       76, 78, 79, 80, 81, 107, 132, 173, 188, 232, 290};
constexpr int32_t kEventAnimationFinished = 63;
constexpr int32_t kEventSurrender = 60;
constexpr float kLadderTopForward = 98.4f;
constexpr float kLadderTopUp = 161.5f;
constexpr float kLadderTopProbe = 100.0f;
constexpr float kBreakAwayDistance = -70.0f;

// The rules a dead body still takes: the end of the state it died in, coming to a stop, falling
// and landing.
bool DeadBodyTakes(int32_t rule) { return rule >= 0 && rule <= 3; }

// States whose end the level hears of (event 63).
bool TellsLevel(int32_t s)
{
    switch (s) {
    case 75: case 121: case 124: case 132: case 184: case 185: case 196: case 200: case 203: case 221: case 222:
    case 224: case 228: case 230: case 248: case 279: case 281: case 320: case 323: case 339: return true;
    default: break;
    }
    return (s >= 109 && s <= 112) || (s >= 114 && s <= 116) || (s >= 127 && s <= 129) || (s >= 175 && s <= 178) ||
           (s >= 207 && s <= 211) || (s >= 242 && s <= 245) || (s >= 255 && s <= 274);
}

// The leaps of the jump take-offs 94, 95, 96: horizontal and upward speeds.
struct LeapRow {
    int32_t state;
    float horizontal;
    float vertical;
};
constexpr LeapRow kLeaps[] = {{94, 0.0f, 478.54f}, {95, 150.0f, 490.5f}, {96, 300.0f, 478.54f}};

}  // namespace gruntautorules

// The rule's condition; rule 0's completion action runs first (it may end the pass: stop set).
bool CHLOGrunt::AutomaticRuleFires(int32_t rule, FVEC3* position, FVEC3* rotation, bool* stop, bool* startNow)
{
    using namespace gruntautorules;
    const int32_t player = LocalPlayerOf(this);
    const LocalPlayerAxes axes = GetControlAxis(player);
    const bool stick = IsFreeOfStickControl() == 0;
    const float forward = axes.controlMode == 1 ? axes.analogueForward : axes.stickForward;
    const bool flag40 = (UnitStateFlags & 0x40) != 0;
    CAnimInstance* anim = GetAnimInstance();
    switch (rule) {
    case 0: {
        const bool ended = (UnitStateFlags & UNITF_ANIMSTARTED) != 0 &&
                           ((anim == nullptr || anim->IsLayerPlaying(0) == 0) || (UnitStateFlags & UNITF_STRAFING) != 0);
        if (!ended) return false;
        return CompleteState(position, rotation, stop, startNow);
    }
    case 1: return MoveInputAmount == 0.0f;
    case 2: return Probe.heightAboveGround > 150.0f;
    case 3: return Probe.IsOnGround() != 0;
    case 5: return Life > 0.0f;
    case 6: return (InjuryLevel == 4 || InjuryLevel == 5) && (Instance == nullptr || (Instance->flags & 0x1) == 0);
    case 40:
    case 42: {
        if (!stick || IsInState(2) != 0) return false;
        const float sign = rule == 40 ? -1.0f : 1.0f;
        return axes.analogueTurn * sign > 0.25f || axes.stickX * sign > 0.25f ||
               (MoveMode == MOVE_CRAWL && axes.stickSide * sign > 0.0f);
    }
    case 41:
    case 43:
        if (stick && IsInState(2) == 0) return rule == 41 ? !(axes.stickSide < 0.0f) : !(axes.stickSide > 0.0f);
        return IsInState(1) != 0 && IsInState(2) == 0;
    case 47: return flag40;
    case 48: return !flag40;
    case 49: {
        const StatHead* stat = Stat;
        return stat != nullptr && stat->type == STAT_HUMAN && static_cast<const HumanStat*>(stat)->characterType == 1;
    }
    case 50: return IsInState(0) != 0;
    case 51:
        return (InjuryLevel == 4 || InjuryLevel == 5) &&
               (GameMilliseconds() > LastDamageTime + 500 || GameMilliseconds() > SeenTime + 1500);
    // The soldier's forward axis is positive for the FORWARD control (the walk rules read it so):
    // pushing forward climbs the ladder up, pulling back climbs it down.
    case 56: return stick && forward > 0.0f && Step.active == 0;
    case 57: return stick && forward < 0.0f && Step.active == 0;
    case 76: {
        if (ReloadTestHolds() == 0) return false;
        CHLOWeapon::Reload(AsWeapon(CurrentItem));
        ReloadTime = 0;
        return true;
    }
    case 78:
        if (flag40 || MoveMode != MOVE_WALK) return false;
        GruntFlags2 |= GRUNTF2_POSTUREPENDING;
        return true;
    case 79: return !flag40 && WaitUntil == 0 && MoveMode == MOVE_RUN;
    case 80: return !flag40 && MoveMode == MOVE_CRAWL;
    case 81:
        if (!flag40 && MoveMode != MOVE_KNEEL) return false;
        GruntFlags2 |= GRUNTF2_POSTUREPENDING;
        return true;
    case 107:
    case 232: return MeleeStrikeWanted(rule == 107 ? kAttackStyleFront : kAttackStyleBehind);
    case 132: return StrangleVictim == nullptr;
    case 173: return stick && forward == 0.0f;
    case 188: return SeizedBy == nullptr;
    case 290: return g_pDetectionMonitor != nullptr && g_pDetectionMonitor->alarmOn != 0;
    default: return false;
    }
}

bool CHLOGrunt::CompleteState(FVEC3* position, FVEC3* rotation, bool* stop, bool* startNow)
{
    using namespace gruntautorules;
    const int32_t s = MovementState;
    bool fires = true;
    // The press ends: the switch whose box the soldier stands in starts moving.
    if (s == 4 && g_pSwitchManager != nullptr && g_pSwitchManager->OperateSwitchAt(*position, this) != 0)
        EventLogLine("grunt", "%d operated a switch", ID);
    if (s == 4 || TellsLevel(s)) {
        // The level may keep the soldier in its state by writing 1 into the second word.
        LevelEventBlock block(kEventAnimationFinished);
        block[0] = ID;
        block[1] = 0;
        block.Send();
        if (s == 320) {
            StartMovementStateAnim(s, 1);
            *stop = true;
            return false;
        }
        if (block[1] == 1) {
            *stop = true;
            return false;
        }
    }
    switch (s) {
    case 7: rotation->y = WrapAngle(rotation->y + 180.0f); break;
    case 62:
    case 100: {
        const float a = rotation->y * kDegreesToRadians;
        position->x += std::sin(a) * kLadderTopForward;
        position->z += std::cos(a) * kLadderTopForward;
        position->y += kLadderTopUp;
        if (g_pEnvironment != nullptr) {
            _HITINFO hit;
            // The probe's answer carries the floor's point in world space.
            if (g_pEnvironment->ProbeVertical(*position, kLadderTopProbe, hit, 1) != 0 && hit.instance != nullptr) {
                *position = hit.hitPoint;
                SetParentInstance(hit.instance);
                Probe.zone = hit.instance;
            }
        }
        if (Instance != nullptr) Instance->SetPosition(*position, 1);
        Probe.position = *position;
        MoveInputAmount = 0.0f;
        *stop = true;
        *startNow = true;
        FinishLadderBottom();
        return true;
    }
    case 61: FinishLadderBottom(); break;
    case 94:
    case 95:
    case 96:
        for (const LeapRow& leap : kLeaps)
            if (leap.state == s) LeapAlongFacing(leap.horizontal, leap.vertical, rotation->y);
        break;
    case 107: case 163: case 201: case 205: case 343: case 190:
        GruntFlags2 |= GRUNTF2_SEATED;
        // The boarding animation has ended: the soldier takes its seat.
        if (s != 190) CompleteBoarding();
        if (s == 190) fires = false;
        break;
    case 117:
    case 202:
        GruntFlags2 |= GRUNTF2_SEATED;
        ExitVehicle();
        // Out at the vehicle's exit point: the step goes on from where he now stands, not from his
        // seat (which would put him back inside the vehicle).
        GetPosition(position);
        GetRotation(rotation);
        Probe.position = *position;
        *startNow = true;
        break;
    case 118: *startNow = true; break;
    case 136: case 137: case 138: case 300: TellLevel(kEventSurrender, {ID}); break;
    case 145:
    case 167: {
        if (s == 167 && MoveMode != MOVE_CRAWL) {
            PreviousMoveMode = MoveMode;
            MoveMode = MOVE_CRAWL;
            Probe.flags |= PROBEF_MODECHANGED;
        }
        FVEC3 turned = PartnerRotation;
        PlaceRelativeTo(&PartnerPosition, &turned, kBreakAwayDistance);
        GetPosition(position);
        Probe.position = *position;
        if (s == 145) {
            rotation->y = WrapAngle(PartnerRotation.y + 180.0f);
        } else {
            rotation->y = PartnerRotation.y;
            const float f = MaxLife > 0.0f ? Life / MaxLife : 0.0f;
            const float g = StrangleCap > 0.0f ? Life / StrangleCap : 0.0f;
            if ((f > 0.0f && f < 0.05f) || (g > 0.0f && g < 0.25f)) {
                InjuryLevel = 4;
                FallIntoRagDoll();
            } else if (g <= 0.0f) {
                FallIntoRagDoll();
            }
        }
        break;
    }
    case 146:
    case 147: SetDragging(1); break;
    case 149:
    case 150: EndBikeKick(); break;
    case 152:
    case 153:
        NoteThrownFromBike(this);
        if (const int32_t player = LocalPlayerOf(this); player >= 0 && g_localPlayers[player].camera != nullptr)
            g_localPlayers[player].camera->FollowSoldierAgain();
        break;
    default: break;
    }
    return fires;
}

// The held weapon's magazine is spent and rounds are left to load, and it is time: a player
// pulling the trigger on the spent magazine, or the end of a timed reload.
int CHLOGrunt::ReloadTestHolds() const
{
    const CHLOWeapon* weapon = AsWeapon(CurrentItem);
    if (weapon == nullptr || CHLOWeapon::CanReload(weapon) == 0) return 0;
    const int32_t magazine = weapon->RoundsPerMagazine();
    if (magazine <= 0 || weapon->shotsFired < static_cast<uint32_t>(magazine)) return 0;
    if (IsLocallyControlled() != 0 && weapon->triggerPressed != 0 && weapon->usedFlag == 0) return 1;
    return ReloadTime != 0 && GameMilliseconds() >= ReloadTime ? 1 : 0;
}

// A melee weapon's trigger is held by a soldier whose hands are free: the AI's fire step runs,
// and the blow is wanted when the slice's aim solution (AttackStyle) is of the given kind.
bool CHLOGrunt::MeleeStrikeWanted(int32_t style)
{
    const int32_t weaponClass = CHLOInventory::WeaponClassOf(CurrentItem);
    if (weaponClass != WEAPON_FIST && weaponClass != WEAPON_COMBAT_KNIFE) return false;
    if (CurrentItem->triggerPressed == 0 || CarriedObject != nullptr || (GruntFlags & GRUNTF_DRAGGING) != 0)
        return false;
    UpdateBurstPause();
    return AttackStyle == style;
}

void CHLOGrunt::FinishLadderBottom()
{
    if (Action == FOLLOW_ROUTE) {
        if (MoveInfo.GetStatus() != MOVE_HAS_ROUTE) SetAction(1, HOLD_POSITION);
    }
    LadderIndex = -1;
}

void CHLOGrunt::UpdateAutomaticRules(FVEC3* position, FVEC3* rotation)
{
    using namespace gruntautorules;
    if (position == nullptr || rotation == nullptr) return;
    if (IsLocallyControlled()) ApplyMoveInput();
    // A dead soldier never gets up: the state he died in (shot down, knocked over, falling) ends
    // with him lying dead, whatever that state leads to for the living (a knock-down's get-up); a
    // body still in a stride stops, and no rule of stance, speed or turning moves it.
    const bool dead = Life <= 0.0f;
    for (const int32_t rule : kAutomaticRules) {
        if (dead && !DeadBodyTakes(rule)) continue;
        const int next = MovementStateRules != nullptr ? MovementStateRules->NextState(rule, MovementState) : -1;
        if (next < 0) continue;
        bool stop = false;
        bool startNow = false;
        const bool fires = AutomaticRuleFires(rule, position, rotation, &stop, &startNow);
        if (fires) {
            int after = MovementStateRules->NextState(rule, MovementState);
            if (dead && rule == 0 && after >= 0) after = kStateDead;
            if (after >= 0) {
                SetMovementState(after);
                if (startNow) StartMovementStateAnim(MovementState, 0);
                if (rule == 107 || rule == 232) StartContactBlow(rule);
            }
        }
        if (stop) break;
    }
    SetRotation(rotation);
    StartMovementStateAnim(MovementState, 0);
}
