// The context action under ACTION: which single action the soldier's surroundings offer this
// frame (the level may put its own in its place), its announcement to the level, and its
// performance; lock picking and pocket picking run as timed actions while ACTION is held, and a
// climb moves the soldier onto a box over one second.
#include <cmath>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "ai/DetectionMonitor.h"
#include "media/anim/AnimInstance.h"
#include "media/sound/Sound.h"
#include "objects/Feature.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/SoldierPapers.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/LevelModule.h"
#include "player/script/UnitRowHelpers.h"
#include "shell/Mission.h"
#include "shell/screens/GuiSetup.h"
#include "world/EnvInstance.h"
#include "world/SwitchManager.h"

namespace playeractions {

// Both picks start with this count and a duration of 3000. A nonzero duration selects hold mode,
// where UpdateTimedAction returns before it touches the count, so the 6 is never counted down and
// serves only as the total in the progress.
constexpr int32_t kTimedCount = 6;
constexpr uint32_t kTimedDurationMs = 3000;
constexpr uint32_t kPendingDoorMs = 1000;
// The kRule values go to RequestAction and the kState values are compared with MovementState. The
// two numberings are separate: 123 is the climb rule here, while MonitorTimedAction tests for a
// movement state 123 that belongs to wire cutting.
constexpr int32_t kRuleLockPickStart = 108;
constexpr int32_t kRuleLockPickLoop = 109;
constexpr int32_t kRuleStandUp = 110;
constexpr int32_t kStateLockPicking = 119;
constexpr int32_t kRulePocketStart = 141;
constexpr int32_t kRulePocketLoop = 142;
constexpr int32_t kRulePocketDone = 143;
constexpr int32_t kRulePocketEnd = 144;
constexpr int32_t kStatePocketPicking = 154;
constexpr int32_t kRuleWireCutEnd = 113;
constexpr int32_t kRuleClimb = 123;
constexpr int32_t kClimbSpeech = 3792;
constexpr float kClimbSpeechRange = 800.0f;
constexpr int32_t kRulePapers = 209;
constexpr int32_t kStateClimbing = 135;
constexpr int32_t kStatePressSwitch = 4;
constexpr int32_t kLockpickBank = 1;
constexpr int32_t kLockpickLoopSound = 1637;
constexpr int32_t kLockpickDoneSound = 798;
constexpr int32_t kPickUpSound = 3680;
constexpr float kStepDistance = 50.0f;
constexpr float kStepSpeed = 350.0f;
constexpr float kStepTurnRate = 140.0f;
constexpr float kEmitterRange = 400.0f;
// UpdateClimb divides the elapsed seconds by this to get the fraction of the way, so it must stay
// above zero.
constexpr float kClimbSeconds = 1.0f;

bool LevelRuns() { return g_pLevelTable != nullptr; }

// The movement states of both picks: 119 to 121 for the lock, 154 and 155 for the pocket.
// UpdateContextAction keeps its offers back after a finished pick until the soldier is out of
// them.
bool InActionState(const CHLOGrunt* soldier) {
    const int32_t s = soldier->MovementState;
    return (s >= kStateLockPicking && s <= kStateLockPicking + 2) || s == kStatePocketPicking || s == kStatePocketPicking + 1;
}

// Without a mission object the outcome counts as open, so context actions are still offered.
bool OutcomeDecided() { return g_pMission != nullptr && g_pMission->GetOutcome() != MO_RUNNING; }

// Only bank number 1 has a sound bank. Any other number gives null, which makes the timed action
// silent because MonitorTimedAction starts no emitter without a bank.
CSoundBank* BankOf(int32_t bank) { return bank == kLockpickBank ? g_pLockpickBank : nullptr; }

// The event line is written even when the manager or bank is missing, so a logged sound is no
// proof that one was played.
void PlayFlat(CSoundBank* bank, int32_t event) {
    if (g_pSoundManager != nullptr && bank != nullptr) g_pSoundManager->PlaySound2D(bank, event, 0);
    EventLogLine("player", "sound %d", event);
}

// The item in hand when it is ID papers, else null.
CHLO* PapersInHand(const CHLOGrunt* soldier) {
    CHLO* const item = soldier->GetCurrentItem();
    return item != nullptr && item->Stat != nullptr && item->Stat->type == STAT_ID_PAPERS ? item : nullptr;
}

// A German speaker without papers in hand, dressed well enough to pass, may talk to the guard.
bool MayTalkToChecker(const CHLOGrunt* soldier) {
    return (soldier->Skills & SKILL_GERMANSPEAKING) != 0 && PapersInHand(soldier) == nullptr &&
           DetectionUndisguised(soldier) == 0;
}

bool AnimationPlaying(const CHLOGrunt* soldier) {
    const CAnimInstance* const anim = soldier->GetAnimInstance();
    return anim != nullptr && anim->IsLayerPlaying(0) != 0;
}

// The posture of the movement state's row: 0 prone, 1 crouched, 2 upright.
int32_t Posture(const CHLOGrunt* soldier) { return soldier->StateRow().Posture; }

// Uses only the target's yaw, so a tilted door or victim does not tilt the soldier. Both picks
// call it after their start rule has been accepted.
void StepTowards(CHLOGrunt* soldier, const CHLO* target) {
    FVEC3 at;
    FVEC3 rotation;
    target->GetPosition(&at);
    target->GetRotation(&rotation);
    soldier->StepTowards(&at, rotation.y, kStepDistance, kStepSpeed, kStepTurnRate);
}

}  // namespace playeractions

// Elapsed time is derived from what is left: a duration of 3000 with 1800 remaining gives 1200. In
// hold mode done stays 0, so a reader has to look at timed first to know which pair of values
// moves.
TimedActionProgress CLocalPlayer::GetTimedActionProgress() const {
    TimedActionProgress progress;
    progress.timed = timedAction.holdMode;
    progress.duration = timedAction.duration;
    progress.elapsed = timedAction.duration - timedAction.remainingTime;
    progress.total = static_cast<uint32_t>(timedAction.count);
    progress.done = static_cast<uint32_t>(timedAction.count - timedAction.remainingCount);
    return progress;
}

// Only sets the state up; MonitorTimedAction then requests the loop rule and starts the animation
// when it sees startFlag at 1. The caller has to set its own pick flag, target and sound.
void CLocalPlayer::StartTimedAction(int32_t count, int32_t rule, int32_t expectedState, uint32_t duration) {
    timedAction.count = timedAction.remainingCount = count;
    timedAction.duration = static_cast<float>(duration);
    timedAction.remainingTime = static_cast<float>(duration);
    timedAction.running = 1;
    timedAction.startFlag = 1;
    // A running timed action and the head view do not go together: the normal view is restored and
    // the request cleared, so that the request does not outlast the view.
    if (idleState == 1) {
        RestoreNormalView(0);
        headViewRequest = 0;
    }
    // The duration alone picks the mode. Nonzero runs by time and is cancelled when ACTION is let
    // go; zero runs by the count, and MonitorTimedAction never cancels it for a released button.
    timedAction.holdMode = duration != 0 ? 1 : 0;
    timedAction.rule = rule;
    timedAction.expectedState = expectedState;
    actionCompleteShown = 0;
    EventLogLine("player", "timed action start rule %d", rule);
}

// The key is zeroed here, not released, so an emitter still playing must be released before this
// call or its handle is lost. The script bank is cleared too, so a level's own bank has to be set
// afterwards.
void CLocalPlayer::SetActionSound(int32_t bank, int32_t event) {
    actionSoundBank = bank;
    actionScriptBank = nullptr;
    actionSoundEvent = event;
    actionSoundKey = 0;
    actionSoundStarted = 0;
    actionSoundRestart = 0;
}

namespace playeractions {

// Zeroes the caller's key in every case, which makes a second call harmless and lets startEmitter
// in MonitorTimedAction begin a new emitter, since that needs a key of 0.
void ReleaseSound(uint32_t* key) {
    if (*key != 0 && g_pSoundManager != nullptr) g_pSoundManager->ReleaseEmitter(key);
    *key = 0;
}

}  // namespace playeractions

// PerformContextAction calls this on each frame of a pick. Raising startFlag again lets
// MonitorTimedAction restart the loop animation once it has run out. A true answer leaves
// timedAction.running and the pick flag set, so the caller must clear them before the next frame.
bool CLocalPlayer::UpdateTimedAction() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return false;
    if (soldier->MovementState == timedAction.expectedState && playeractions::AnimationPlaying(soldier)) return false;
    timedAction.startFlag = 1;
    const auto finish = [&] {
        playeractions::ReleaseSound(&actionSoundKey);
        actionCompleteShown = 1;
        return true;
    };
    if (timedAction.holdMode) {
        // The frame time is in seconds and the remaining time in milliseconds: a frame of 0.02
        // takes off 20. Clamping at zero below makes the final elapsed value equal the duration
        // exactly.
        timedAction.remainingTime -= GameFrameTime() * 1000.0f;
        if (timedAction.remainingTime <= 0.0f) {
            timedAction.remainingTime = 0.0f;
            return finish();
        }
        return false;
    }
    // Count mode: a count of 3 answers false, false, then true on the third pass that gets this
    // far. A count of 1 or less finishes on the first.
    if (--timedAction.remainingCount <= 0) {
        timedAction.remainingCount = 0;
        return finish();
    }
    return false;
}

// Drives the animation, the sound and the cancelling of a timed action, while UpdateTimedAction
// only measures its progress. They talk through startFlag: 1 asks for the loop to be started, 0
// means it has been.
void CLocalPlayer::MonitorTimedAction() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return;
    if (!timedAction.running) {
        // With no timed action running, a soldier still in one of the wire cutting states is sent
        // to the rule that ends it, so he does not stay in that pose.
        if (soldier->MovementState == 122 || soldier->MovementState == 123) soldier->RequestAction(playeractions::kRuleWireCutEnd);
        return;
    }
    const bool inState = soldier->MovementState == timedAction.expectedState;
    // While startFlag is 1 the loop has yet to begin and the soldier may not have reached the
    // expected state, so the test waits. UpdateContextAction clears startFlag when ACTION is up,
    // which lets a release cancel even an action whose loop has not started.
    if (timedAction.holdMode && timedAction.startFlag == 0 && (!inState || !Held(CONTROL_ACTION))) {
        CancelAction();
        return;
    }
    CSoundBank* const bank = actionScriptBank != nullptr ? actionScriptBank : playeractions::BankOf(actionSoundBank);
    // The key check allows one emitter at a time, so the several places that call this cannot
    // stack the same loop.
    const auto startEmitter = [&] {
        if (g_pSoundManager != nullptr && bank != nullptr && actionSoundKey == 0) {
            actionSoundKey = g_pSoundManager->StartEmitter(bank, actionSoundEvent, nullptr, playeractions::kEmitterRange);
        }
    };
    // Starts the sound once per action during the lead-in, before the soldier has reached the
    // loop's state. SetActionSound resets the flag for the next action.
    if (!actionSoundStarted && !inState) {
        actionSoundStarted = 1;
        actionSoundRestart = 0;
        startEmitter();
    }
    if (!playeractions::AnimationPlaying(soldier)) {
        // The animation has stopped and a new pass is due: the rule is requested, the state's
        // animation started again and the flag lowered, so this happens once per request. With the
        // flag already at 0 nobody wants another pass, and the sound ends instead.
        if (timedAction.startFlag == 1) {
            soldier->RequestAction(timedAction.rule);
            soldier->StartMovementStateAnim(soldier->MovementState, 1);
            startEmitter();
            timedAction.startFlag = 0;
        } else {
            playeractions::ReleaseSound(&actionSoundKey);
        }
    } else if (actionSoundRestart) {
        actionSoundRestart = 0;
        startEmitter();
    }
}

// Clears everything that would keep a pick going, but leaves actionDone alone, so offers are not
// held back as they are after a finished pick. The level hears event 64 whenever a soldier is
// controlled, even if no action was running.
void CLocalPlayer::CancelAction() {
    const bool wasRunning = timedAction.running != 0;
    timedAction.count = timedAction.remainingCount = 0;
    timedAction.remainingTime = 0.0f;
    timedAction.duration = 0.0f;
    playeractions::ReleaseSound(&actionSoundKey);
    actionCompleteShown = 1;
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier != nullptr) {
        TellLevel(64, {soldier->ID});
        const int32_t s = soldier->MovementState;
        // Each group of states has its own way out: 75, 119 and 120 through the stand-up rule, 154
        // and 155 through the pocket end rule. In any other state the soldier is left as he is.
        if (s == 75 || s == 119 || s == 120) soldier->RequestAction(playeractions::kRuleStandUp);
        if (s == 154 || s == 155) soldier->RequestAction(playeractions::kRulePocketEnd);
    }
    timedAction.running = 0;
    lockPicking = pocketPicking = 0;
    if (wasRunning) EventLogLine("player", "timed action cancelled");
}

// Records the start point and time and turns the soldier; the movement itself is done by
// UpdateClimb. A second call during a climb is refused, since it would replace the start point
// halfway up.
void CLocalPlayer::StartClimb(CEnvInstance* box) {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr || box == nullptr || climbState != 0) return;
    // The climb places the soldier itself: his movement step keeps off the instance meanwhile, or
    // it would put him back where the box stops him every frame.
    soldier->GruntFlags2 |= GRUNTF2_KEEPPOSITION;
    climbBox = box;
    soldier->RequestAction(playeractions::kRuleClimb);
    const GameFuncs& rows = *GetGameFuncs();
    rows.UnitSay(soldier->ID, playeractions::kClimbSpeech, rows.SoundGetInterfaceBank(), playeractions::kClimbSpeechRange,
                 nullptr);
    soldier->GetPosition(&climbStart);
    climbStartTime = g_pGameClock != nullptr ? static_cast<float>(g_pGameClock->GetMilliseconds()) / 1000.0f : 0.0f;
    climbState = 1;
    FVEC3 rotation;
    soldier->GetRotation(&rotation);
    FVEC3 boxRotation;
    box->GetRotation(boxRotation);
    // Only the yaw comes from the box, so he faces along it and keeps his own pitch and roll.
    rotation.y = boxRotation.y;
    soldier->SetRotation(&rotation);
    EventLogLine("player", "climb start");
}

namespace {

// Puts the climbing soldier at a point of his way up. The placement onto ground finds the surface
// below by a ray through the zones; where that ray finds none (a landscape left out of its zone's
// tree) the placement would leave him where the box stopped him, so he is moved by his instance,
// and his movement step starts from there.
void PlaceClimber(CHLOGrunt* soldier, const FVEC3& at) {
    soldier->SetPosition(&at, 1);
    FVEC3 now;
    soldier->GetPosition(&now);
    // The comparison is exact, so even a small height correction by the ground placement puts him
    // back on the computed point through his instance.
    if ((now.x != at.x || now.y != at.y || now.z != at.z) && soldier->Instance != nullptr) {
        soldier->Instance->SetPosition(at, 1);
    }
}

}  // namespace

// climbState 1 moves the soldier along the line and 2 sets him on the box and ends the climb. What
// ends it is the soldier leaving the climbing state, not the second running out; until then he is
// held at the last point.
void CLocalPlayer::UpdateClimb() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr || climbBox == nullptr) {
        climbState = 0;
        return;
    }
    FVEC3 low;
    FVEC3 high;
    climbBox->GetWorldBox(low, high);
    // The goal is the middle of the box's top face: a box from x 100 to 200 with its top at y 80
    // gives x 150, y 80.
    const FVEC3 target{(low.x + high.x) * 0.5f, high.y, (low.z + high.z) * 0.5f};
    if (climbState == 1) {
        // The step below still runs in this frame; the final placement follows on the next update.
        if (soldier->MovementState != playeractions::kStateClimbing) climbState = 2;
        const float now = g_pGameClock != nullptr ? static_cast<float>(g_pGameClock->GetMilliseconds()) / 1000.0f : 0.0f;
        // Half a second in, f is 0.5, so a climb from y 0 to y 80 stands at 40. The clamps keep
        // him from passing the goal when the animation outlasts the second, or from sinking below
        // the start should the clock run behind.
        float f = (now - climbStartTime) / playeractions::kClimbSeconds;
        if (f > 1.0f) f = 1.0f;
        if (f < 0.0f) f = 0.0f;
        const FVEC3 at{climbStart.x + (target.x - climbStart.x) * f, climbStart.y + (target.y - climbStart.y) * f,
                       climbStart.z + (target.z - climbStart.z) * f};
        PlaceClimber(soldier, at);
        return;
    }
    PlaceClimber(soldier, target);
    // Gives the instance back to the soldier's own movement step. It comes after the last
    // placement, so that step carries on from the top of the box.
    soldier->GruntFlags2 &= ~GRUNTF2_KEEPPOSITION;
    climbState = 0;
    climbBox = nullptr;
    EventLogLine("player", "climb done");
}

// The order of the tests is the priority, and the first match wins. The controlled unit must be a
// soldier, which UpdateContextAction has checked. During a strangle hold most searches are
// skipped, and the caller turns nearly every other answer into the release.
int32_t CLocalPlayer::ChooseContextAction() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    const bool strangling = soldier->StrangleVictim != nullptr;
    if (soldier->Probe.IsOnGround() == 0 && soldier->IsInState(20)) return ACTION_IN_AIR;
    if (soldier->IsOnLadder()) return ACTION_LADDER;
    // PerformContextAction uses this pointer to find the vehicle to lock, unlock or board, so the
    // last frame's find is dropped before a new search.
    vehicleInReach = nullptr;
    if (soldier->Vehicle != nullptr) {
        // Leaving is offered only at rest; a fixed gun or searchlight is left by its own rule.
        if (!soldier->HasMoved() && soldier->Vehicle->Speed == 0.0f && (soldier->GruntFlags & 0x800000) == 0) {
            const int32_t kind = soldier->Vehicle->GetPropulsion();
            if (kind == PROP_NONE || kind == PROP_SEARCHLIGHT) return ACTION_LEAVE_SPECIAL;
            LevelEventBlock query(47);
            query[0] = soldier->ID;
            query[1] = soldier->Vehicle->ID;
            // The permission is preset to 1, so a level that leaves the word untouched allows him
            // to leave. Any other value withholds the offer. Kinds without propulsion and
            // searchlights returned above and are not asked about.
            query[2] = 1;
            query.Send();
            if (!playeractions::LevelRuns() || query[2] == 1) return ACTION_LEAVE_VEHICLE;
        }
        return ACTION_NONE;
    }
    if (soldier->FindSwitchToUse() != nullptr) return ACTION_SWITCH;
    if (!strangling && soldier->FindLadderAction(0) != 0) return ACTION_MOUNT_LADDER;
    if (!strangling && soldier->FindNearestPickup() != nullptr) return ACTION_PICK_UP;
    if (!strangling) {
        int32_t seat = 0;
        int32_t role = 0;
        CHLOVehicle* const vehicle = soldier->FindVehicleToBoard(&seat, &role);
        if (vehicle != nullptr) {
            vehicleInReach = vehicle;
            vehicleSeat = seat;
            vehicleRole = role;
            const int32_t kind = vehicle->GetPropulsion();
            // A vehicle that cannot be boarded reads as locked before any key is looked at. After
            // that a carried key that fits offers unlocking, the key in hand offers locking, and
            // only then does the key flag alone report it locked.
            if ((vehicle->UnitStateFlags & UNITF_VEHICLEBOARDABLE) == 0) return ACTION_LOCKED;
            if ((soldier->GruntFlags & 0x800000) != 0) return ACTION_NONE;
            if (soldier->HoldsKeyForVehicle(vehicle) != 0) return ACTION_UNLOCK;
            if (vehicle->IsKeyItem(soldier->GetCurrentItem()) != 0) return ACTION_LOCK;
            if (vehicle->IsKeyFlagSet() != 0) return ACTION_LOCKED;
            if (kind == PROP_NONE || kind == PROP_SEARCHLIGHT || kind == PROP_AAGUN) return ACTION_BOARD_SPECIAL;
            // A vehicle without crew places, or the one he is already boarding, gives no offer,
            // and the search goes on to papers and doors.
            if (vehicle->GetCrewSize() > 0 && vehicle != soldier->BoardingVehicle) return ACTION_BOARD;
        }
    }
    // A guard who has asked for the soldier's papers and faces him.
    if (!strangling && playeractions::PapersInHand(soldier) != nullptr && soldier->FindNearestHostileBusy() != nullptr) {
        return ACTION_PAPERS;
    }
    CHLODoor* const door = soldier->NearestDoor;
    // With no door near, these come in falling priority. Releasing a strangle hold is first, so a
    // soldier holding a guard is not offered a reload or a climb.
    if (door == nullptr) {
        if (strangling) return ACTION_RELEASE_STRANGLE;
        if (soldier->CanReload() != 0) return ACTION_RELOAD;
        if (soldier->FindPickpocketVictim() != nullptr) return ACTION_PICK_POCKET;
        if (soldier->CarriedObject != nullptr) return ACTION_PUT_DOWN;
        if (soldier->PushableAtHand() != nullptr) return ACTION_CARRY;
        if (climbBoxInReach != nullptr && playeractions::Posture(soldier) == POSTURE_UPRIGHT) return ACTION_CLIMB;
        if (playeractions::MayTalkToChecker(soldier) && soldier->FindNearestHostileBusy() != nullptr) return ACTION_TALK;
        return ACTION_NONE;
    }
    if (soldier->MovementState >= 76 && soldier->MovementState <= 83) return ACTION_NONE;
    // The item in hand unlocks a locked door (a lock pick or one of its keys) or locks a shut one.
    int needsPicking = 0;
    if (door->CanUnlockWith(soldier->GetCurrentItem(), &needsPicking)) return ACTION_UNLOCK;
    if (soldier->HeldItemFitsDoor(door)) return ACTION_LOCK;
    // The empty answers for a soldier holding a guard become ACTION_RELEASE_STRANGLE in
    // UpdateContextAction. Only a door that is open and not locked can keep ACTION_DOOR during a
    // hold.
    if ((door->DoorFlags & CHLODoor::kLocked) != 0) return strangling ? ACTION_NONE : ACTION_LOCKED;
    if (strangling && (door->DoorFlags & CHLODoor::kClosed) != 0) return ACTION_NONE;
    return ACTION_DOOR;
}

// Runs in order: refresh the latch, choose the kind, let a running pick override it, perform it,
// then drop the pick flags if ACTION is up. The pick flags are read before they are cleared, so a
// release takes effect at the end of the frame.
void CLocalPlayer::UpdateContextAction() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return;
    const int32_t before = contextActionKind;
    climbBoxInReach = soldier->FindClimbBoxInView();
    contextKindFromLevel = 0;
    // A finished pick holds the offers until ACTION is let go and the soldier has left the action's
    // states (the soldier's own update does not clear the latch).
    if (actionDone == 1 && !timedAction.running && !Held(CONTROL_ACTION) && !playeractions::InActionState(soldier)) {
        actionDone = 0;
    }
    if (!contextActionAllowed || actionDone == 1 || soldier->RemoteControl != 0 || playeractions::OutcomeDecided()) {
        contextActionKind = ACTION_NONE;
    } else {
        int32_t kind = ACTION_NONE;
        // While the switch is being pressed nothing is offered, and the level is neither asked nor
        // told.
        if (soldier->MovementState != playeractions::kStatePressSwitch) {
            const bool strangling = soldier->StrangleVictim != nullptr;
            int32_t levelKind = 0;
            if (playeractions::LevelRuns()) levelKind = AskLevel(42, {soldier->ID});
            // A nonzero answer from the level replaces the soldier's own choice, except during a
            // strangle hold. Such a kind is reported by event 21 on the press; only
            // ACTION_LEVEL_HELD is also repeated while the button is down.
            if (levelKind != 0 && !strangling) {
                kind = levelKind;
                contextKindFromLevel = 1;
                if (Pressed(CONTROL_ACTION) || (kind == ACTION_LEVEL_HELD && Held(CONTROL_ACTION))) {
                    TellLevel(21, {soldier->ID, kind});
                }
            } else {
                kind = ChooseContextAction();
            }
            if (strangling && kind != ACTION_RELEASE_STRANGLE && kind != ACTION_DOOR && kind != ACTION_LEVEL_HELD) {
                kind = ACTION_RELEASE_STRANGLE;
            }
            // The level is told the kind before a running pick overrides it below, and an empty
            // offer is not announced.
            if (kind != ACTION_NONE && playeractions::LevelRuns()) TellLevel(22, {soldier->ID, kind});
        }
        // A pick keeps its own kind whatever the surroundings now offer; otherwise another door or
        // pickup coming into reach would take over the action halfway.
        if (lockPicking) kind = ACTION_UNLOCK;
        if (pocketPicking && soldier->FindPickpocketVictim() != nullptr) kind = ACTION_PICK_POCKET;
        contextActionKind = kind;
        // A press performs a kind once, but a pick has to come through here every frame so that
        // UpdateTimedAction is called. Kinds from the level are left out because event 21 has
        // already handed them over.
        if ((Pressed(CONTROL_ACTION) && !contextKindFromLevel) || lockPicking || pocketPicking) {
            PerformContextAction(kind);
        }
    }
    if (!Held(CONTROL_ACTION)) {
        // Letting go ends the pick here, and with startFlag at 0 MonitorTimedAction then cancels
        // the action that is still marked as running.
        lockPicking = pocketPicking = 0;
        timedAction.startFlag = 0;
    }
    if (contextActionKind != before) EventLogLine("player", "context action %d", contextActionKind);
}

// Works on the door's present state: an open one is asked to shut, a shut one to open. Only a
// refused closing is remembered, by ID, for further tries: refused at 12000 ms, it has a deadline
// of 13000.
void CLocalPlayer::CloseDoorOrKeepTrying(CHLO* hlo) {
    CHLODoor* const door = CHLODoor::AsDoor(hlo);
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (door == nullptr || soldier == nullptr) return;
    if ((door->DoorFlags & CHLODoor::kClosed) == 0) {
        if (door->Operate(1, soldier, 1, CHLODoor::kDefaultSound, 0) == 0) {
            pendingDoor = door->ID;
            pendingDoorDeadline = GameMilliseconds() + playeractions::kPendingDoorMs;
        }
    } else {
        door->Operate(0, soldier, 1, CHLODoor::kDefaultSound, 0);
    }
}

// Carries out one kind. Most cases search for their object again instead of trusting the offer,
// and return quietly if it is gone. The two picks are called every frame and tell their first call
// from later ones by timedAction.running.
void CLocalPlayer::PerformContextAction(int32_t kind) {
    using namespace playeractions;
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return;
    CHLODoor* const door = soldier->NearestDoor;
    switch (kind) {
    case ACTION_UNLOCK: {
        if (!lockPicking && door == nullptr && vehicleInReach != nullptr) {
            // A locked vehicle whose key the soldier carries.
            if (soldier->HoldsKeyForVehicle(vehicleInReach) != 0) vehicleInReach->ClearKeyFlag();
            return;
        }
        // During a pick the door is the one it began on, not the nearest, which may change as the
        // soldier steps into place.
        CHLODoor* const target = lockPicking ? CHLODoor::AsDoor(actionTarget) : door;
        if (target == nullptr) return;
        int needsPicking = 0;
        if (!lockPicking && !target->CanUnlockWith(soldier->GetCurrentItem(), &needsPicking)) return;
        // A key opens the door at once; only a tool that has to pick goes on to the timed action.
        if (!lockPicking && !needsPicking) {
            target->Unlock();
            return;
        }
        if (!timedAction.running) {
            // If the soldier cannot take the start rule nothing has been set yet, so the action is
            // simply not begun and another press may try again.
            if (soldier->RequestAction(kRuleLockPickStart) == 0) return;
            StartTimedAction(kTimedCount, kRuleLockPickLoop, kStateLockPicking, kTimedDurationMs);
            lockPicking = 1;
            timedAction.startFlag = 1;
            SetActionSound(kLockpickBank, kLockpickLoopSound);
            actionTarget = target;
            StepTowards(soldier, target);
            return;
        }
        if (UpdateTimedAction()) {
            PlayFlat(g_pLockpickBank, kLockpickDoneSound);
            // UpdateTimedAction leaves these set. Clearing them stops the pick from being
            // performed again next frame, and actionDone keeps a still-held ACTION from leading to
            // a new offer.
            timedAction.running = 0;
            lockPicking = 0;
            soldier->RequestAction(kRuleStandUp);
            target->Unlock();
            actionDone = 1;
            EventLogLine("player", "timed action finished: lock picked");
        }
        return;
    }
    case ACTION_PICK_POCKET: {
        CHLOGrunt* const victim = pocketPicking ? AsGrunt(actionTarget) : soldier->FindPickpocketVictim();
        if (victim == nullptr) return;
        if (!timedAction.running) {
            if (soldier->RequestAction(kRulePocketStart) == 0) return;
            StartTimedAction(kTimedCount, kRulePocketLoop, kStatePocketPicking, kTimedDurationMs);
            // Bank 0 has no sound bank, so pocket picking runs without a loop sound.
            SetActionSound(0, 0);
            pocketPicking = 1;
            timedAction.startFlag = 1;
            actionTarget = victim;
            StepTowards(soldier, victim);
            TellLevel(72, {victim->ID});
            return;
        }
        if (UpdateTimedAction()) {
            timedAction.running = 0;
            soldier->RequestAction(kRulePocketDone);
            // The item's ID is read before StealItem takes it, so event 73 names what the victim
            // had on him beforehand.
            const int32_t item = victim->PocketItem != nullptr ? victim->PocketItem->ID : -1;
            soldier->StealItem(victim);
            actionDone = 1;
            pocketPicking = 0;
            // The victim had nothing: -1 says so, where the level would otherwise read a stale word.
            TellLevel(73, {victim->ID, item});
            EventLogLine("player", "timed action finished: pocket picked");
        }
        return;
    }
    case ACTION_LOCK:
        if (door != nullptr) {
            door->Lock();
        } else if (vehicleInReach != nullptr && vehicleInReach->IsKeyItem(soldier->GetCurrentItem()) != 0) {
            // An unlocked vehicle locked with its key in hand.
            vehicleInReach->SetKeyFlag();
        }
        return;
    case ACTION_LOCKED:
        if (door != nullptr) door->PlayBumpSound(soldier, CHLODoor::kSoundBump);
        return;
    case ACTION_DOOR:
        CloseDoorOrKeepTrying(door);
        return;
    case ACTION_PICK_UP: {
        CHLOInventory* const item = soldier->FindNearestPickup();
        if (item == nullptr) return;
        // A big parcel is taken without a pick-up animation. Anything else needs the rule for the
        // soldier's posture to be accepted first, or it stays where it is; a posture outside 0 to
        // 2 counts as upright.
        if (item->Stat == nullptr || item->Stat->type != STAT_BIGPARCEL) {
            // By posture: prone 184, crouched 201, upright 202.
            static constexpr int32_t kPickUpRules[3] = {184, 201, 202};
            const int32_t posture = Posture(soldier);
            if (soldier->RequestAction(kPickUpRules[posture >= 0 && posture <= 2 ? posture : 2]) == 0) return;
        }
        if (soldier->PickUpItem(item)) {
            if (g_pSoundManager != nullptr && g_pSoundManager->interfaceBank != nullptr) {
                g_pSoundManager->PlaySound2D(g_pSoundManager->interfaceBank, kPickUpSound, 0);
            }
            EventLogLine("player", "picked up %d", item->ID);
        }
        return;
    }
    case ACTION_CLIMB:
        StartClimb(climbBoxInReach);
        return;
    case ACTION_CARRY:
        // Taking hold tells the level (event 70).
        if (CHLOFeature* const pushable = soldier->PushableAtHand()) soldier->StartCarrying(pushable);
        return;
    case ACTION_PUT_DOWN:
        // Letting go tells the level once (event 71).
        if (soldier->CarriedObject != nullptr) soldier->StopCarrying(soldier->CarriedObject);
        return;
    case ACTION_PAPERS: {
        // The checking guard reads the word and the item (his check's next update judges them).
        CHLO* const papers = PapersInHand(soldier);
        if (papers == nullptr) return;
        TellLevel(86);
        soldier->RequestAction(kRulePapers);
        ShowPapers(soldier, papers);
        EventLogLine("player", "papers shown %d", papers->ID);
        return;
    }
    case ACTION_TALK:
        // This covers only a talk offer chosen here. When the level offers the kind itself,
        // UpdateContextAction has sent event 21 and does not come this way, so the level hears
        // each press once.
        TellLevel(21, {soldier->ID, ACTION_TALK});
        return;
    case ACTION_LEAVE_VEHICLE:
    case ACTION_LEAVE_SPECIAL:
        // By the kind's leaving rule and door where it has them, else straight out.
        if (soldier->Vehicle != nullptr && soldier->LeaveVehicle() != 0) {
            EventLogLine("player", "leaving vehicle");
        }
        return;
    case ACTION_BOARD:
    case ACTION_BOARD_SPECIAL: {
        CHLOVehicle* const vehicle = vehicleInReach;
        if (vehicle == nullptr || soldier->Vehicle != nullptr) return;
        // Event 81 is sent before the boarding is tried, so the level hears of the attempt even
        // when BoardVehicle then refuses. The special kinds do not send it.
        if (kind == ACTION_BOARD) TellLevel(81, {vehicle->ID});
        // Through the door's animation where the kind has one; seated at once otherwise.
        if (soldier->BoardVehicle(vehicleSeat, vehicle, vehicleRole) != 0) {
            EventLogLine("player", "boarding %d seat %d", vehicle->ID, vehicleSeat);
        }
        return;
    }
    case ACTION_RELEASE_STRANGLE:
        // Let go of the held guard: he breaks away, or falls lifeless when barely alive.
        if (soldier->StrangleVictim != nullptr) {
            EventLogLine("player", "release strangle %d", static_cast<int>(soldier->StrangleVictim->ID));
            soldier->ReleaseStrangleHold(soldier->StrangleVictim, 1);
        }
        return;
    case ACTION_LADDER:
        // On a ladder: the soldier's own ladder action, getting off.
        soldier->RequestSpecialAction();
        return;
    case ACTION_MOUNT_LADDER: {
        // The ladder search is repeated, and its answer also picks the end: kActionLadderTopEnd
        // mounts with end 1, any other nonzero answer with end 0.
        const int32_t action = soldier->FindLadderAction(0);
        if (action != 0 && soldier->MountLadder(soldier->FoundLadder, action == kActionLadderTopEnd ? 1 : 0) != 0)
            EventLogLine("player", "mount ladder %d end %d", static_cast<int>(soldier->FoundLadder),
                         action == kActionLadderTopEnd ? 1 : 0);
        return;
    }
    case ACTION_RELOAD:
        soldier->StartReload();
        return;
    case ACTION_DISARM:
        soldier->DisarmHeldCharge();
        return;
    case ACTION_PLANT:
        soldier->UpdatePlantExplosive();
        return;
    case ACTION_SWITCH: {
        _SWITCH* const which = soldier->FindSwitchToUse();
        if (which != nullptr && soldier->UseSwitch(which) != 0) EventLogLine("player", "using switch %d", which->index);
        return;
    }
    default:
        // Kinds 9, 10, 22 and the level's own do nothing here.
        return;
    }
}
