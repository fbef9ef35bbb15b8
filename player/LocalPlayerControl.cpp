// The local player driving its unit once the input stage has run: death and the takeover of the
// next soldier, stealth, stance, the vehicle's extra controls, walking and running, targeting,
// fighting off a dog or squeezing a strangled guard, the look-at target, the spotted-warning beep
// and the peeks with the keyhole view.
#include <cmath>
#include <vector>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/HLODoor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/MovieScripts.h"
#include "player/PlayerCamera.h"
#include "shell/GameLinks.h"
#include "shell/GamePause.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"

namespace playercontrol {

// Added to the real clock on the frame a death is noticed. The sum is the deadline after which the
// next soldier is taken over.
constexpr uint32_t kDeathWaitMs = 5000;
constexpr uint32_t kDeathGiveUpMs = 180000;
// A stance press held longer than this sends the soldier to a crawl; one let go sooner is a tap.
constexpr uint32_t kStanceHoldMs = 750;
// Sneaking outlasts the stealth button by this long, so a brief slip of the button doesn't break
// it.
constexpr uint32_t kStealthAfterMs = 250;
constexpr uint32_t kLookAtMs = 3000;
constexpr uint32_t kBeepFastMs = 1000;
constexpr uint32_t kBeepSlowMs = 3000;
// Length of the combined strafe and forward input below which the soldier walks.
constexpr float kWalkBelow = 0.7f;
constexpr int32_t kBeepSound = 932;
constexpr int32_t kPeekSound = 29;
// The soldier's flags that hold the stance and stealth (dragging a body) and force a walk (out of
// breath, and 0x8000).
constexpr uint32_t kUnitFlagBusy = GRUNTF_DRAGGING;
constexpr uint32_t kForcedWalkFlags = GRUNTF_OUTOFBREATH | 0x8000;
constexpr int32_t kRuleKickRight = 137;
constexpr int32_t kRuleKickLeft = 136;
constexpr int32_t kRuleDogShaken = 188;
constexpr int32_t kRuleRollLeft = 328;
constexpr int32_t kRuleRollRight = 327;
constexpr int32_t kStateRollingLeft = 341;
constexpr int32_t kStateRollingRight = 340;

// The interface sounds play on the game's interface bank, flat.
void PlayInterfaceSound(int32_t event) {
    // Without a sound manager or an interface bank nothing plays, yet the log line below is still
    // written.
    if (g_pSoundManager != nullptr && g_pSoundManager->interfaceBank != nullptr) {
        g_pSoundManager->PlaySound2D(g_pSoundManager->interfaceBank, event, 0);
    }
    EventLogLine("player", "sound %d", event);
}

// The upper body states that hold off going into or out of a crawl. UpdateStance doesn't ask this
// for the kneeling tap.
bool UpperBodyBusy(const CHLOGrunt* s) {
    return s->UpperBodyState == 10 || s->UpperBodyState == 11 || s->UpperBodyState == 38;
}

// With no mission loaded the outcome counts as open, so peeking stays allowed.
bool OutcomeDecided() { return g_pMission != nullptr && g_pMission->GetOutcome() != MO_RUNNING; }

bool Crawling(const CHLOGrunt* s) { return s->MoveMode == MOVE_CRAWL; }

// Death deadlines run on the real clock because game time can be scaled, and the takeover itself
// sets that scale. Without a clock this reads 0.
uint32_t RealMs() { return g_pRealClock != nullptr ? g_pRealClock->GetMilliseconds() : 0; }

}  // namespace playercontrol

// Runs once the input is read. The unit steps need unpaused play and controls that aren't
// suspended, while the peek at the end runs even when they are suspended, because a keyhole peek
// is itself what suspends them and must still see its button let go.
void CLocalPlayer::ControlUnit() {
    // Cleared before the early returns below, so the latch also opens in the front end or during a
    // pause.
    if (movieCancelLatch == 1 && (Idle(CONTROL_MOVIE_CANCEL) || Released(CONTROL_MOVIE_CANCEL))) movieCancelLatch = 0;
    if (g_interfaceMode == IM_FRONTEND) return;
    const bool playing = !isGamePaused() && g_interfaceMode == IM_PLAY;
    if (playing && controlSuspended == 0) {
        // Death goes first because it may swap the controlled unit, and each later step fetches
        // the unit afresh. Stealth has to precede speed, which reads the Sneaking value set in
        // this same frame.
        UpdateDeath();
        UpdateStealth();
        UpdateStance();
        UpdateVehicleControls();
        UpdateSpeed();
        UpdateContextAction();
        UpdateTargeting();
        UpdateView();
        UpdateLookAt();
        UpdateFight();
        UpdateWarningBeep();
    }
    if (!playing || controlledUnit == nullptr) return;
    // A movie holds the player: a peek would move his camera and, let go, hand the controls back.
    if (g_movieState.moviePause != 0) return;
    if (controlSuspended != 0 && camera != nullptr && camera->mode != PLAYER_CAMERA_KEYHOLE) {
        const bool upPeek = Held(CONTROL_PEEK_UP) || (Held(CONTROL_KBPEEK_UP) && Held(CONTROL_KBPEEK_ACTIVATE));
        if (!upPeek && camera->peekState == PEEK_RIGHT) {
            controlSuspended = 0;
            camera->peekState = PEEK_NONE;
            return;
        }
    }
    const CHLOUnit* const unit = controlledUnit->IsUnit() ? static_cast<const CHLOUnit*>(controlledUnit) : nullptr;
    if (unit != nullptr && unit->Life > 0.0f) UpdatePeek();
}

// Starts a countdown at death and, once it has run out, asks for the next soldier. Death at 20000
// gives a deadline of 25000, so the first try comes at 25001 or later. If no soldier can be taken
// the timer stays set and the request is repeated on the following frames.
void CLocalPlayer::UpdateDeath() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return;
    const uint32_t real = playercontrol::RealMs();
    const bool dead = soldier->Life <= 0.0f;
    // The zero timer test makes this happen once per death. With the free camera no countdown
    // starts here.
    if (dead && soldier->IsDeadUnder3s() && (camera == nullptr || camera->mode != PLAYER_CAMERA_FREE) && deathTimer == 0) {
        deathTimer = real + playercontrol::kDeathWaitMs;
        // Zero means that no countdown is running, so a sum that wraps to exactly 0 is moved to 1.
        if (deathTimer == 0) deathTimer = 1;
        if (camera != nullptr) camera->deathOrbit = 1;
        EventLogLine("player", "unit %d died", soldier->ID);
    }
    // Puts the deadline just behind the present, so the next line acts in this same frame, even if
    // no countdown was ever started.
    if (dead && soldier->IsDeadFor180s()) deathTimer = real - 1;
    if (deathTimer != 0 && real > deathTimer) TakeOverNextSoldier(0);
}

// True when the deadline has passed and the player still has a dead soldier, that is, when no
// takeover has succeeded: a successful one clears deathTimer.
bool CLocalPlayer::OutOfPlay() const {
    const CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    return soldier != nullptr && soldier->Life <= 0.0f && deathTimer != 0 && playercontrol::RealMs() > deathTimer;
}

// Direction 0 searches forward through the list, any other value backward. Everything that can
// refuse comes before the first change of state, so a false result leaves the camera, the timer
// and the controlled unit as they were.
bool CLocalPlayer::TakeOverNextSoldier(int direction) {
    CHLOGrunt* const current = AsGrunt(controlledUnit);
    if (current == nullptr) return false;
    // An answer of 0 from the level's row 48 forbids the change, and with no level table there is
    // no takeover at all.
    if (g_pLevelTable != nullptr && AskLevel(48, {}) == 0) return false;
    if (g_pLevelTable == nullptr) return false;
    // The side's active soldiers in list order; the walk starts after the current one and wraps.
    std::vector<CHLOGrunt*> side;
    if (g_pHLOManager != nullptr) {
        for (CHLO* h = g_pHLOManager->GetActiveList(current->Player, HLOT_SOLDIER); h != nullptr; h = h->Next) {
            if (CHLOGrunt* s = AsGrunt(h)) side.push_back(s);
        }
    }
    const int n = static_cast<int>(side.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (side[static_cast<size_t>(i)] == current) at = i;
    }
    // A current soldier who isn't in the active list gives the walk no starting point.
    if (at < 0) return false;
    CHLOGrunt* found = nullptr;
    // Steps run from 1 to n - 1, so the current soldier is never his own successor and a side of
    // one finds nobody. With four soldiers, going forward from index 3 gives (3 + 1) % 4 = 0, and
    // going back from index 0 gives (0 - 1 + 4) % 4 = 3. Adding n keeps the left side of the
    // remainder from going negative.
    for (int step = 1; step < n; ++step) {
        const int i = direction == 0 ? (at + step) % n : (at - step + n) % n;
        CHLOGrunt* const s = side[static_cast<size_t>(i)];
        const bool living = s->Life > 0.0f || s->IsDeadUnder180s();
        // A soldier already driven by a local player is passed over, so two players can't end up
        // with the same one.
        if (living && s->IsInState(6) && LocalPlayerOf(s) < 0) {
            found = s;
            break;
        }
    }
    if (found == nullptr) return false;
    if (idleState == 1) {
        RestoreNormalView(0);
        headViewRequest = 0;
    }
    if (camera != nullptr) camera->deathOrbit = 0;
    deathTimer = 0;
    // Whatever time scale was in force ends here, so the new soldier starts at normal speed.
    if (g_pGameClock != nullptr) g_pGameClock->SetTimeScale(1.0f);
    idleState = 2;
    EventLogLine("player", "takeover from unit %d to unit %d", current->ID, found->ID);
    SetControlledUnit(found);
    return true;
}

// Sneaking follows the button with a short tail. Last held at 10000, it stays on until the clock
// reaches 10250. Riding, carrying or dragging a body ends it at once, without the tail.
void CLocalPlayer::UpdateStealth() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return;
    if (soldier->Vehicle != nullptr || soldier->CarriedObject != nullptr ||
        (soldier->GruntFlags & playercontrol::kUnitFlagBusy) != 0) {
        soldier->Sneaking = 0;
        return;
    }
    const uint32_t now = GameMilliseconds();
    if (Held(CONTROL_STEALTH_BUTTON)) {
        soldier->Sneaking = 1;
        // Renewed on every held frame, so the tail is measured from the last of them and not from
        // the press.
        stealthReleaseTime = now;
    } else if (soldier->Sneaking != 0 && now - stealthReleaseTime >= playercontrol::kStealthAfterMs) {
        soldier->Sneaking = 0;
    }
}

// One button does two jobs: a tap toggles kneeling, a long hold goes down to a crawl. The latch
// marks a press as used up, so one press causes one change.
void CLocalPlayer::UpdateStance() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return;
    // While latched, the release is swallowed here and the latch opens only when the button is
    // idle. Otherwise letting go after a hold would also count as a tap and toggle kneeling.
    if (stanceLatch == 1) {
        if (Idle(CONTROL_STANCE)) stanceLatch = 0;
        return;
    }
    const bool free = soldier->Vehicle == nullptr && soldier->CarriedObject == nullptr &&
                      (soldier->GruntFlags & playercontrol::kUnitFlagBusy) == 0;
    if (Held(CONTROL_STANCE) && !g_stageSequencer.HasFlag(SF_CONTROLCHECK)) {
        // During a climb the press is used up without any change of stance.
        if (climbState != 0) {
            stanceLatch = 1;
        } else if (playercontrol::Crawling(soldier)) {
            // Leaving a crawl needs no long hold. If the upper body is busy the latch stays open,
            // so the request is tried again on each frame the button remains down.
            if (!playercontrol::UpperBodyBusy(soldier)) {
                soldier->RequestMovementMode(MOVE_KNEEL);
                stanceLatch = 1;
            }
        } else if (GameMilliseconds() - pressTime[CONTROL_STANCE] > playercontrol::kStanceHoldMs &&
                   !playercontrol::UpperBodyBusy(soldier)) {
            // Pressed at 2000 and still down at 2751, the hold counts. A soldier who isn't free
            // stays as he is, but the press is used up all the same, so its release won't toggle
            // kneeling.
            if (free) soldier->RequestMovementMode(MOVE_CRAWL);
            stanceLatch = 1;
        }
        return;
    }
    if (Released(CONTROL_STANCE)) {
        // A tap toggles kneeling: a kneeling soldier rises to run, a walking or running one kneels.
        if (free) soldier->ToggleKneel();
        stanceLatch = 0;
    }
}

void CLocalPlayer::UpdateVehicleControls() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr || soldier->Vehicle == nullptr) return;
    // Sent on every frame, 0 included, so letting go of the button ends the wheelie. The lean
    // below works the same way, while the kicks need a fresh press and the right one wins if both
    // come together.
    soldier->Vehicle->SetBikeWheelie(Held(CONTROL_BIKE_WHEELIE) ? 1 : 0);
    if (Pressed(CONTROL_BIKE_KICK_RIGHT)) {
        soldier->RequestAction(playercontrol::kRuleKickRight);
    } else if (Pressed(CONTROL_BIKE_KICK_LEFT)) {
        soldier->RequestAction(playercontrol::kRuleKickLeft);
    }
    soldier->Vehicle->SetBikeLeanMode(soldier->MovementState, Held(CONTROL_BIKE_DUCK) ? 1 : 0);
}

// Chooses between walking and running from the input length, the walk toggle, the forced walk
// flags and sneaking.
void CLocalPlayer::UpdateSpeed() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr || soldier->IsInState(2)) return;
    if (Pressed(CONTROL_WALK)) walkToggle = walkToggle ? 0 : 1;
    // Strafe and forward at 0.5 each give about 0.707 and run; 0.4 and 0.5 give about 0.640 and
    // walk. No input at all counts as walking too.
    const float m = std::sqrt(strafe * strafe + forwardCopy * forwardCopy);
    // Any one of these is enough to walk. The toggle flips on any press of its button but only
    // counts with keyboard and mouse.
    const bool walk = m < playercontrol::kWalkBelow ||
                      ((controllerFlags & CONTROLLER_KEYBOARD_MOUSE) != 0 && walkToggle == 1) ||
                      (soldier->GruntFlags & playercontrol::kForcedWalkFlags) != 0 || soldier->Sneaking != 0;
    if (walk) {
        // Requests go out only from a run to a walk or back, so a kneeling or crawling soldier
        // keeps his stance whatever the input.
        if (soldier->MoveMode == MOVE_RUN) soldier->RequestMovementMode(MOVE_WALK);
    } else if (soldier->MoveMode == MOVE_WALK) {
        soldier->RequestMovementMode(MOVE_RUN);
    }
}

void CLocalPlayer::UpdateTargeting() {
    // Kept as the controls have always been wired: TARGET_LEFT takes the next target to the right.
    CHLOUnit* const unit = controlledUnit != nullptr && controlledUnit->IsUnit() ? static_cast<CHLOUnit*>(controlledUnit) : nullptr;
    if (unit == nullptr) return;
    // At most one change of target is made per frame, in this order of preference.
    if (Pressed(CONTROL_TARGET_LEFT)) {
        unit->NextTargetRight();
        EventLogLine("player", "target next right");
    } else if (Pressed(CONTROL_TARGET_RIGHT)) {
        unit->NextTargetLeft();
        EventLogLine("player", "target next left");
    } else if (Pressed(CONTROL_TARGET_NEXT)) {
        unit->CycleTarget();
        EventLogLine("player", "target cycle");
    }
}

float DogFightBlow(float unarmedDamage, int32_t difficulty) {
    const float k = difficulty == 1 ? 1.0f : (difficulty == 2 ? 1.4f : 0.75f);
    return unarmedDamage * 0.01f / k;
}

// The soldier's engaged word is 1 while it holds a guard in the player's close action: the level
// asks it (row 411) and the companion who follows the soldier takes it over. Only the changes are
// written, so that a word a script set stays while no hold begins or ends.
void CLocalPlayer::UpdateCloseActionEngaged(CHLOGrunt& soldier) {
    const int32_t holding = soldier.StrangleVictim != nullptr ? 1 : 0;
    if (holding == closeActionEngaged) return;
    closeActionEngaged = holding;
    soldier.EngagedWord = holding;
    EventLogLine("player", "engaged %d", static_cast<int>(holding));
}

// One press of FIRE does one thing, tried in order: squeeze a guard already held, start strangling
// the one in contact, or strike the animal that last attacked. The contact and the engaged word
// are brought up to date first, even on frames without a press.
void CLocalPlayer::UpdateFight() {
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr) return;
    // The soldier's close contact is looked for every frame; FIRE behind an unaware guard strangles.
    soldier->UpdateCloseContact(nullptr);
    UpdateCloseActionEngaged(*soldier);
    if (!Pressed(CONTROL_FIRE)) return;
    if (soldier->StrangleVictim != nullptr) {
        // FIRE on a held guard squeezes.
        EventLogLine("player", "squeeze %d", static_cast<int>(soldier->StrangleVictim->ID));
        soldier->SqueezeStrangleHold();
        return;
    }
    if (soldier->ContactKind == 3 && soldier->ContactUnit != nullptr) {
        soldier->StartStrangle(soldier->ContactUnit);
        EventLogLine("player", "strangle %d", static_cast<int>(soldier->ContactUnit->ID));
        return;
    }
    CHLO* const attacker = soldier->LastAttacker;
    // The cast below relies on this check that the attacker is both an animal and a unit.
    if (attacker == nullptr || attacker->Type != HLOT_ANIMAL || !attacker->IsUnit()) return;
    CHLOUnit* const dog = static_cast<CHLOUnit*>(attacker);
    const HumanStat* const stat = static_cast<const HumanStat*>(soldier->Stat);
    // A soldier without stats strikes with 0, which does no damage.
    const float unarmed = stat != nullptr && stat->baseStat != nullptr ? stat->baseStat->strength : 0.0f;
    const float d = DogFightBlow(unarmed, GameLinks().GetDifficulty());
    // Tested before any damage is dealt, so a blow that would take the dog below zero drives it
    // off instead of being applied. With 0.3 life left and a blow of 0.5 it is called off; with
    // exactly 0.5 left the result is 0 and it takes the damage.
    if (dog->Life - d < 0.0f) {
        // Beaten off: the dog lets go and keeps away for a while.
        if (CHLOAnimal* const beaten = CHLOAnimal::AsAnimal(dog)) beaten->CallOff(1);
        soldier->RequestAction(playercontrol::kRuleDogShaken);
    } else {
        dog->TakeDamage(d, soldier, 0);
    }
}

// Each call restarts the time limit, also for the same target. Null ends the look at once.
void CLocalPlayer::SetLookAtTarget(CHLO* target) {
    lookAtTarget = target;
    lookAtTime = GameMilliseconds();
}

void CLocalPlayer::UpdateLookAt() {
    CHLOUnit* const unit = controlledUnit != nullptr && controlledUnit->IsUnit() ? static_cast<CHLOUnit*>(controlledUnit) : nullptr;
    // Expiry comes before the other tests, so the target is dropped on time even with no unit to
    // turn.
    if (lookAtTarget != nullptr && GameMilliseconds() - lookAtTime >= playercontrol::kLookAtMs) lookAtTarget = nullptr;
    // The player's own aiming overrides the look without cancelling it: if he stops aiming before
    // the 3000 ms are up, the unit turns to the target again.
    if (lookAtTarget == nullptr || unit == nullptr || aimYaw != 0.0f || aimPitch != 0.0f) return;
    FVEC3 at;
    lookAtTarget->GetPosition(&at);
    unit->LookAt(&at);
}

// Level 2 beeps every second and any other nonzero level every three. The gap is fixed when a beep
// sounds: after one at 10000 on level 1 the next waits for 13000, even if the level rises to 2 in
// between.
void CLocalPlayer::UpdateWarningBeep() {
    const uint32_t now = GameMilliseconds();
    if (spottedWarning == 0 || now < nextBeepTime) return;
    playercontrol::PlayInterfaceSound(playercontrol::kBeepSound);
    nextBeepTime = now + (spottedWarning == 2 ? playercontrol::kBeepFastMs : playercontrol::kBeepSlowMs);
}

// Handles one peek per frame, in the order back, up, left, right; with none held it undoes the
// current one. Holding a strangled guard rules out all but the back peek.
void CLocalPlayer::UpdatePeek() {
    using namespace playercontrol;
    CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    if (soldier == nullptr || camera == nullptr) return;
    // These cases leave without touching the peek, so one already under way is neither changed nor
    // undone here.
    if (camera->mode == PLAYER_CAMERA_HEAD || soldier->CarriedObject != nullptr || soldier->Strangler != nullptr ||
        soldier->MovementState == 145 || soldier->MovementState == 167 || timedAction.running || OutcomeDecided()) {
        return;
    }
    const int32_t before = camera->peekState;
    // The keyboard peek keys count only together with this one, while the plain peek controls work
    // alone.
    const bool kb = Held(CONTROL_KBPEEK_ACTIVATE);
    const bool onFoot = soldier->Vehicle == nullptr;
    const bool keyhole = camera->mode == PLAYER_CAMERA_KEYHOLE;
    if (Held(CONTROL_PEEK_BACK) || (kb && Held(CONTROL_KBPEEK_BACK))) {
        // Stamps only the first frame of the hold, so peekBackTime keeps the moment it began.
        if (peekBack == 0) {
            peekBack = 1;
            peekBackTime = GameMilliseconds();
        }
        // A back peek starts only from no peek at all, and the sound plays only if the camera
        // accepted it.
        if (camera->peekState == PEEK_NONE && !keyhole && camera->SetPeek(PEEK_BACK)) PlayInterfaceSound(kPeekSound);
    } else {
        peekBack = 0;
        if (soldier->StrangleVictim != nullptr) {
            // Taking hold of a guard drops any up, left or right peek.
            camera->SetPeek(PEEK_NONE);
        } else if (onFoot && (Held(CONTROL_PEEK_UP) || (kb && Held(CONTROL_KBPEEK_UP)))) {
            CHLODoor* const door = soldier->NearestDoor;
            const bool doorState = soldier->MovementState >= 76 && soldier->MovementState <= 83;
            if (camera->peekState != PEEK_UP) {
                // The keyhole needs an active door that is shut and at rest, and a soldier outside
                // movement states 76 to 83. Failing that, the same control gives the ordinary up
                // peek, which leaves the controls running.
                if (!doorState && door != nullptr && (door->DoorFlags & CHLODoor::kClosed) != 0 &&
                    (door->DoorFlags & CHLODoor::kMoving) == 0 && (door->Flags & HLOF_ACTIVE) != 0) {
                    if (!keyhole) {
                        PlayInterfaceSound(kPeekSound);
                        camera->StartKeyholeView(door);
                    }
                    // From here ControlUnit skips the unit's steps but can still reach this
                    // method, where the release is noticed.
                    controlSuspended = 1;
                } else {
                    PlayInterfaceSound(kPeekSound);
                    camera->SetPeek(PEEK_UP);
                }
            }
        } else if (onFoot && !keyhole && (Held(CONTROL_PEEK_LEFT) || (kb && Held(CONTROL_KBPEEK_LEFT)))) {
            if (camera->peekState != PEEK_LEFT) {
                // The first frame only leans. If the control stays down, a later frame finds the
                // peek already set and may go on to the roll.
                if (camera->SetPeek(PEEK_LEFT)) PlayInterfaceSound(kPeekSound);
            } else if (Crawling(soldier) && soldier->MovementState != kStateRollingLeft && soldier->CanPeek(PEEK_LEFT) &&
                       !soldier->HasMoved()) {
                // Only a crawling soldier who hasn't moved and has room to peek rolls. The test of
                // the rolling state keeps a held control from asking again in the middle of a
                // roll.
                soldier->RequestAction(kRuleRollLeft);
            }
        } else if (onFoot && !keyhole && (Held(CONTROL_PEEK_RIGHT) || (kb && Held(CONTROL_KBPEEK_RIGHT)))) {
            if (camera->peekState != PEEK_RIGHT) {
                if (camera->SetPeek(PEEK_RIGHT)) PlayInterfaceSound(kPeekSound);
            } else if (Crawling(soldier) && soldier->MovementState != kStateRollingRight &&
                       soldier->CanPeek(PEEK_RIGHT) && !soldier->HasMoved()) {
                soldier->RequestAction(kRuleRollRight);
            }
        } else if (camera->peekState != PEEK_NONE || camera->mode == PLAYER_CAMERA_PEEK || keyhole) {
            // Only a peek or the keyhole is undone: a view a script holds keeps its camera.
            if (camera->peekState != PEEK_NONE) controlSuspended = 0;
            camera->SetPeek(PEEK_NONE);
        }
    }
    // Compared with the state on entry, so a held peek is logged once and not on every frame.
    if (camera->peekState != before) EventLogLine("player", "peek %d lean %d", camera->peekState, camera->peekLeans);
}
