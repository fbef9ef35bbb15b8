// The local players: the person at the keyboard, mouse or pad and the record that turns their
// inputs into what the game reads. Each frame the input stage fills the control states, the axes,
// the mouse aim and the double push; while a unit is controlled the unit control then drives it
// (stance, speed, stealth, targeting, fights, peeks, death and takeover, LocalPlayerControl.cpp)
// and the context action under ACTION is chosen and performed (LocalPlayerActions.cpp).
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "player/ControlMapper.h"

class CEnvInstance;
class CHLO;
class CHLOGrunt;
class CHLOVehicle;
class CPlayerCamera;
class CSoundBank;

// Bits of a control state word.
enum ControlState : int32_t {
    CONTROL_IDLE = 1,
    CONTROL_PRESSED = 2,
    CONTROL_HELD = 4,
    CONTROL_RELEASED = 8,
};

// Bits of the controller flags.
enum : int32_t {
    CONTROLLER_KEYBOARD_MOUSE = 1,
    CONTROLLER_PAD = 2,
};

// Control ids (the key files' names).
enum : int32_t {
    CONTROL_FIRE = 0,
    CONTROL_ACTION = 1,
    CONTROL_STANCE = 2,
    CONTROL_PAUSE = 3,
    CONTROL_OBJECTIVES = 4,
    CONTROL_FORWARD = 5,
    CONTROL_TURN_RIGHT = 6,
    CONTROL_TURN_LEFT = 7,
    CONTROL_BACKWARD = 8,
    CONTROL_STRAFE_LEFT = 9,
    CONTROL_STRAFE_RIGHT = 10,
    CONTROL_WALK = 11,
    CONTROL_AIM_YAW_AXIS = 12,
    CONTROL_AIM_PITCH_AXIS = 13,
    CONTROL_TARGET_LEFT = 14,
    CONTROL_TARGET_RIGHT = 15,
    CONTROL_TARGET_NEXT = 16,
    CONTROL_PEEK_UP = 28,
    CONTROL_PEEK_BACK = 29,
    CONTROL_PEEK_RIGHT = 30,
    CONTROL_PEEK_LEFT = 31,
    CONTROL_MOVIE_CANCEL = 32,
    CONTROL_BIKE_WHEELIE = 35,
    CONTROL_BIKE_DUCK = 36,
    CONTROL_STEALTH_BUTTON = 47,
    CONTROL_BIKE_KICK_LEFT = 50,
    CONTROL_BIKE_KICK_RIGHT = 51,
    CONTROL_KBPEEK_ACTIVATE = 53,
    CONTROL_KBPEEK_UP = 54,
    CONTROL_KBPEEK_BACK = 55,
    CONTROL_KBPEEK_RIGHT = 56,
    CONTROL_KBPEEK_LEFT = 57,
    CONTROL_MENU_UP = 37,
    CONTROL_MENU_DOWN = 38,
    CONTROL_MENU_LEFT = 39,
    CONTROL_MENU_RIGHT = 40,
    CONTROL_MENU_FORWARD = 41,
    CONTROL_MENU_BACK = 42,
    CONTROL_MENU_SELECT = 43,
    CONTROL_DELETE_FILE = 45,
};

// The GUI's answer whether the screen on top takes menu input; the front end installs it. Without
// one no screen does.
using MenuInputQuery = int (*)();
void SetMenuInputQuery(MenuInputQuery query);
int TopScreenTakesMenuInput();
// The GUI's answer whether a screen that takes no menu input (the in-game HUD) is on top: the
// mouse-driven player then keeps the cursor in the window's centre.
void SetGameScreenQuery(MenuInputQuery query);
int GameScreenOnTop();

struct RumbleEffect {
    int16_t motor1;
    int16_t motor2;
    uint32_t durationMs;
    int32_t priority;
    int32_t kind;
    int16_t secondTimeMs;
};
constexpr int32_t kRumbleEffectCount = 18;
extern const RumbleEffect kRumbleEffects[kRumbleEffectCount];

// A timed action's progress as the HUD's bar shows it: elapsed of duration when held for a time,
// else done of total.
struct TimedActionProgress {
    int32_t timed = 0;
    float elapsed = 0.0f;
    float duration = 0.0f;
    uint32_t done = 0;
    uint32_t total = 0;
};

// The context action kinds the player offers (shared with the levels and the HUD).
enum ContextActionKind : int32_t {
    ACTION_NONE = 0,
    ACTION_LADDER = 2,
    ACTION_DISARM = 3,
    ACTION_LEAVE_VEHICLE = 4,
    ACTION_SWITCH = 5,
    ACTION_MOUNT_LADDER = 6,
    ACTION_BOARD = 7,
    ACTION_RELOAD = 8,
    ACTION_TAKE_INVENTORY = 9,
    ACTION_GIVE_INVENTORY = 10,
    ACTION_BOARD_SPECIAL = 12,
    ACTION_LEAVE_SPECIAL = 13,
    ACTION_UNLOCK = 14,
    ACTION_LOCK = 15,
    ACTION_LOCKED = 16,
    ACTION_PICK_UP = 18,
    ACTION_DOOR = 20,
    ACTION_PAPERS = 21,
    ACTION_IN_AIR = 22,
    ACTION_PICK_POCKET = 24,
    ACTION_CARRY = 25,
    ACTION_PUT_DOWN = 26,
    ACTION_CLIMB = 27,
    ACTION_TALK = 28,
    ACTION_PLANT = 29,
    ACTION_LEVEL_HELD = 35,
    ACTION_RELEASE_STRANGLE = 36,
};

class CLocalPlayer {
public:
    CLocalPlayer();

    // Ready for a level: mouse invert and controller flags from the settings store, controls idle,
    // every word of the input stage, the unit control and the actions cleared.
    void Reset();
    // Every control idle with press time 0; the input layer's key and mouse-button states cleared.
    void ResetControls();
    // Whether any binding of the control answers the mask (pressed, held or released).
    int TestControl(int32_t control, int32_t mask) const;
    // The deflection of a control pair: the first control is the negative direction, the second
    // (CONTROL_NONE for none) the positive one. Keys give exactly -1 or +1, pad axes their value.
    float GetControlAxis(int32_t first, int32_t second);
    // The control part of the frame's input stage: the pad bit follows the attached joysticks and
    // each control's state word steps from its held test.
    void UpdateControls();
    // The whole frame: the pending door, the timed action and climb, the axes, the control states,
    // the mouse aim, the cursor, the double push, the unit control and the status report.
    void Update();
    // The unit the player drives (null for none): the old one forgets the player, the camera follows
    // the new one and the camera manager takes its instance as the player's.
    void SetControlledUnit(CHLO* unit);
    // A guard has reported the player (level 1 or 2) or stopped (0): the warning beep's level.
    void SetSpottedWarning(int32_t level);
    // Plays a row of the rumble table with both motors scaled by the strength (0..1); effect -1 or
    // one outside the table does nothing and answers 0.
    int StartRumble(int32_t effect, float strength);
    // Tells the running level the controlled unit's dress (events 37 and 65) and keeps the answer
    // as the disguise status (1 or 2).
    void ReportDress();

    int32_t GetControlState(int32_t control) const {
        return control >= 0 && control < static_cast<int32_t>(kControlCount) ? controlState[control] : CONTROL_IDLE;
    }
    bool Pressed(int32_t control) const { return (GetControlState(control) & CONTROL_PRESSED) != 0; }
    bool Held(int32_t control) const { return (GetControlState(control) & CONTROL_HELD) != 0; }
    bool Released(int32_t control) const { return (GetControlState(control) & CONTROL_RELEASED) != 0; }
    bool Idle(int32_t control) const { return (GetControlState(control) & CONTROL_IDLE) != 0; }

    // ---- Unit control (LocalPlayerControl.cpp) ----
    void ControlUnit();
    void UpdateDeath();
    void UpdateStealth();
    void UpdateStance();
    void UpdateVehicleControls();
    void UpdateSpeed();
    void UpdateTargeting();
    void UpdateFight();
    void UpdateCloseActionEngaged(CHLOGrunt& soldier);
    void UpdateLookAt();
    void UpdateWarningBeep();
    void UpdatePeek();
    void SetLookAtTarget(CHLO* target);
    // Hands control to the next qualifying soldier of the side once the level agrees (event 48).
    bool TakeOverNextSoldier(int direction);
    // The controlled soldier is dead and the wait after his death has run out without a takeover
    // (the level refused it or no soldier qualified): the player is out of play.
    bool OutOfPlay() const;

    // ---- Context actions (LocalPlayerActions.cpp) ----
    void UpdateContextAction();
    void StartTimedAction(int32_t count, int32_t rule, int32_t expectedState, uint32_t duration);
    void SetActionSound(int32_t bank, int32_t event);
    // True once the running timed action has finished.
    bool UpdateTimedAction();
    void MonitorTimedAction();
    // Cancels the timed context action: counts cleared, its sound released, event 64, the soldier
    // out of the action's animation.
    void CancelAction();
    void StartClimb(CEnvInstance* box);
    void UpdateClimb();
    TimedActionProgress GetTimedActionProgress() const;

    CHLO* controlledUnit = nullptr;
    CPlayerCamera* camera = nullptr;  // the player camera of the player's viewport
    int32_t refresh = 0;
    // This frame's axes, -1..1: turn (negative left), forward (negative forward) and strafe
    // (negative left, not squared) of the movement stick, aim yaw and aim pitch of the second.
    float turn = 0.0f;
    float forward = 0.0f;
    float strafe = 0.0f;
    float forwardCopy = 0.0f;
    float previousTurn = 0.0f;
    float previousForward = 0.0f;
    float aimYaw = 0.0f;
    float aimPitch = 0.0f;
    int32_t keyboardMovement = 0;
    // Words the soldier and vehicle code read that no player step writes: they stay 0.
    float analogueTurn = 0.0f;
    float analogueForward = 0.0f;
    int32_t controlMode = 0;
    int32_t freeLook = 0;
    int32_t preciseAim = 0;
    int32_t fineTurn = 0;
    // Set while the player's vehicle must stand still (the driven vehicle takes no throttle).
    int32_t vehicleLock = 0;
    // The direct-aim switch: a gun the player mans turns to the aim at once.
    int32_t directAim = 0;

    // The double push of the movement stick.
    int32_t doublePushNow = 0;
    int32_t doublePushDone = 1;
    float firstPushTurn = 0.0f;
    float firstPushForward = 0.0f;
    uint32_t firstPushTime = 0;
    int32_t backInCentre = 0;

    int32_t active = 0;
    int32_t controllerFlags = CONTROLLER_KEYBOARD_MOUSE;
    int32_t controlState[kControlCount];
    uint32_t pressTime[kControlCount];
    int32_t mouseInvert = 0;
    int32_t bindingSet = 0;
    int32_t deviceIndex = -1;   // -1: no device, every control test is false
    float mouseHorizontalSensitivity = 200.0f;
    float mouseVerticalSensitivity = 200.0f;
    int32_t mouseVerticalInvert = 0;
    int32_t mouseAcceleration = 0;
    int32_t keyboardMouseLive = 0;
    int32_t mouseAimUsed = 0;
    float mousePitch = 0.0f;
    float mouseYaw = 0.0f;
    float mouseDx = 0.0f;
    float mouseDy = 0.0f;
    // 2 when the level's answer to event 65 says the dress passes, else 1.
    int32_t disguiseStatus = 0;
    // A level script's request to suspend the player's controls.
    int32_t scriptSuspend = 0;
    // Set while a menu of the game's screens (the HUD's orders list, the inventory) has the
    // player's input.
    int32_t hudMenu = 0;
    // Marks the player as otherwise engaged: the HUD's orders list then stays shut.
    int32_t engaged = 0;
    // 1 while the player's own close action (a strangle hold) has its soldier's engaged word set.
    int32_t closeActionEngaged = 0;
    // Moves on each time the held item changes; 1 matches what the HUD has seen at a stage start.
    int32_t itemChangeCount = 1;
    // The player's HUD is switched off (the keyhole overlay is then not drawn).
    int32_t hudSuppressed = 0;
    // Set to make the screens stage advance (nothing in play sets it).
    int32_t advanceFlag = 0;
    // Whether context actions are offered (the keyhole view and a script switch them off), and
    // the kind offered this frame. The control-suspended flag holds the player's controls.
    int32_t contextActionAllowed = 1;
    int32_t contextActionKind = 0;
    int32_t contextKindFromLevel = 0;
    int32_t controlSuspended = 0;

    // ---- Unit control words ----
    int32_t movieCancelLatch = 0;
    int32_t stanceLatch = 1;
    int32_t walkToggle = 0;
    uint32_t stealthReleaseTime = 0;
    CHLO* lookAtTarget = nullptr;
    uint32_t lookAtTime = 0;
    uint32_t deathTimer = 0;   // real-clock milliseconds; 0 none
    // 0 none, 1 seen (yellow on the HUD compass), 2 the alarm (red): the compass sets it.
    int32_t spottedWarning = 0;
    uint32_t nextBeepTime = 0;
    int32_t warningRumble = 0;
    int32_t peekBack = 0;
    uint32_t peekBackTime = 0;

    // ---- Context action words ----
    int32_t actionDone = 0;
    int32_t lockPicking = 0;
    int32_t pocketPicking = 0;
    struct TimedAction {
        int32_t running = 0;
        int32_t startFlag = 0;
        int32_t holdMode = 0;
        int32_t count = 0;
        int32_t remainingCount = 0;
        float duration = 0.0f;       // milliseconds
        float remainingTime = 0.0f;
        int32_t rule = 0;
        int32_t expectedState = 0;
    } timedAction;
    int32_t actionSoundBank = 0;
    // The bank a level's timed action plays from (its sound bank argument); null for the game's own.
    CSoundBank* actionScriptBank = nullptr;
    int32_t actionSoundEvent = 0;
    uint32_t actionSoundKey = 0;
    int32_t actionSoundStarted = 0;
    int32_t actionSoundRestart = 0;
    // The HUD's action-complete marker: shown except while a timed action is under way.
    int32_t actionCompleteShown = 1;
    CHLO* actionTarget = nullptr;   // the door or victim of the timed action
    int32_t pendingDoor = -1;
    uint32_t pendingDoorDeadline = 0;
    CEnvInstance* climbBoxInReach = nullptr;
    // The vehicle to board this frame's offer found, with the seat and role it offers.
    CHLOVehicle* vehicleInReach = nullptr;
    int32_t vehicleSeat = 0;
    int32_t vehicleRole = 0;
    int32_t climbState = 0;
    CEnvInstance* climbBox = nullptr;
    FVEC3 climbStart;
    float climbStartTime = 0.0f;

    // ---- The head view and aiming (LocalPlayerHeadView.cpp) ----
    // The current item's field-of-view range in degrees; long-range for a class-2 weapon and
    // binoculars. 1 to 60, not long-range, otherwise.
    struct ZoomRange {
        float narrowest = 1.0f;
        float widest = 60.0f;
        int32_t longRange = 0;
    };
    ZoomRange GetZoomRange() const;
    // The zoom inputs of the frame in the head view: step (wrapping), in, out.
    void UpdateZoom(int next, int zoomIn, int zoomOut);
    // The scoped weapon's sway for the frame's aim motion (0..1).
    void UpdateSway(float motion);
    // The aim inside the head view: the head axes or the mouse turn the view (scaled by the zoom),
    // the soldier turns by the yaw, a gunner's seat gun follows, a scoped weapon sways, and the
    // eyes look along the result.
    void UpdateHeadViewAim();
    void EnterHeadView();
    void RestoreNormalView(int retarget);
    void LeaveHeadView();
    void OnItemChanged();
    // 1 when the soldier's state forbids the head view (riding without a gun, the states that
    // take the eyes away, strangling).
    int HeadViewForcedOff() const;
    // The radio and the laser designator report what they were aimed at, once per item.
    void UseHeadViewItem();
    // The aim ray from camera 0 along its look: target, hit position and distance, aim point.
    void UpdateAimRay();
    // The view dispatcher of the frame: the head-view toggle and what forces it off, the zoom,
    // entering, keeping or leaving the head view, the normal view's head look, the aim ray.
    void UpdateView();

    int32_t headViewRequest = 0;
    int32_t idleState = 0;  // 0 normal, 1 head view, 2 idle after a takeover or a script
    // A level's view word (row 601); nothing in the game reads it.
    int32_t scriptViewWord = 0;
    FVEC3 headEntryPosition;
    uint32_t headEntryTime = 0;
    FVEC3 viewAngles;  // pitch, yaw, roll of the head view, degrees
    float yawRate = 0.0f;  // degrees of head-view yaw this frame
    uint32_t steadinessTime = 0;
    uint32_t swayTime = 0;
    float swayPhase = 0.0f;
    FVEC3 swayOffset;
    FVEC3 swayVelocity;
    uint32_t zoomTime = 0;
    FVEC3 aimPoint;
    FVEC3 groundAimPoint;
    FVEC3 aimHitPosition;
    float aimDistance = 99900.0f;
    CHLO* aimTarget = nullptr;
    int32_t itemUsed = 0;  // the current item's used word

private:
    int TestBinding(int32_t control, int32_t binding, int32_t mask, int menuScreen) const;
    void UpdateMouseAim();
    void UpdateDoublePush();
    void EndHandOverIdle();
    void CloseDoorOrKeepTrying(CHLO* door);
    void PerformContextAction(int32_t kind);
    int32_t ChooseContextAction();
};

constexpr int kMaxLocalPlayers = 4;
// The HLO manager's player list of the local players' own side (the level start's soldiers).
constexpr int kLocalPlayerList = 0;
extern CLocalPlayer g_localPlayers[kMaxLocalPlayers];
extern int32_t g_localPlayerCount;

// Gives a local player its unit again after a restore.
void AssignLocalPlayerUnit(CLocalPlayer* player, CHLO* unit);
// The local player's state that the shell's frames and the HUD read (player 0 to 3; any other index
// answers neutrally): the context action on offer, the busy word (a timed action under way), the
// timed action's progress and whether its bar shows, the held item's change count.
int32_t PlayerContextAction(int32_t player);
int32_t PlayerBusyWord(int32_t player);
TimedActionProgress PlayerTimedActionProgress(int32_t player);
int32_t PlayerShowsTimedActionProgress(int32_t player);
int32_t PlayerItemChangeCount(int32_t player);
// Whether local player 0's HUD is switched off.
int32_t IsHudSuppressed();
// Control 32 (the skip) of local player 0 was pressed this frame; while no control mapper exists a
// press of space, Enter or Escape counts.
int32_t SkipControlPressed();
// The damage a soldier's blow does to a dog attacking him: his unarmed value x 0.01 over 1.0 at
// difficulty 1, 1.4 at 2 and 0.75 otherwise.
float DogFightBlow(float unarmedDamage, int32_t difficulty);

