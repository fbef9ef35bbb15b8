// The local players as the game state sees them: the unit each controls, the flag that makes
// player 0 refresh its controls, and the input share: controller flags, the state of each of the
// 58 controls from the player's bindings, and rumble. Stands in for the rest of the
// player-control subsystem (axes, mouse aim, unit control) until that exists.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "player/ControlMapper.h"

class CHLO;
class CPlayerCamera;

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

// Control ids the input share and the menus treat specially.
enum : int32_t {
    CONTROL_PAUSE = 3,
    CONTROL_OBJECTIVES = 4,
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

class CLocalPlayer {
public:
    CLocalPlayer();

    // Ready for a level: mouse invert and controller flags from the settings store, controls idle.
    void Reset();
    // Every control idle with press time 0; the input layer's key and mouse-button states cleared.
    void ResetControls();
    // Whether any binding of the control answers the mask (pressed, held or released).
    int TestControl(int32_t control, int32_t mask) const;
    // The control part of the frame's input stage: the pad bit follows the attached joysticks and
    // each control's state word steps from its held test.
    void UpdateControls();
    // Plays a row of the rumble table with both motors scaled by the strength (0..1); effect -1 or
    // one outside the table does nothing and answers 0.
    int StartRumble(int32_t effect, float strength);
    // Tells the running level the controlled unit's dress (a stand-in until the level link asks
    // the level's events); written to the service trace.
    void ReportDress();
    // Cancels the player's timed context action (a stand-in until the player's actions exist:
    // written to the service trace).
    void CancelAction();

    int32_t GetControlState(int32_t control) const {
        return control >= 0 && control < static_cast<int32_t>(kControlCount) ? controlState[control] : CONTROL_IDLE;
    }

    CHLO* controlledUnit = nullptr;
    CPlayerCamera* camera = nullptr;  // the player camera of the player's viewport
    int32_t refresh = 0;
    // This frame's axes, -1..1: turn (negative left) and forward (negative forward) of the
    // movement stick, aim yaw and aim pitch of the second. The input stage that fills them comes
    // with the player-control issue; until then scripts and tests set them.
    float turn = 0.0f;
    float forward = 0.0f;
    float aimYaw = 0.0f;
    float aimPitch = 0.0f;
    // Set while the player's vehicle must stand still (the driven vehicle takes no throttle).
    int32_t vehicleLock = 0;
    // The direct-aim switch: a gun the player mans turns to the aim at once.
    int32_t directAim = 0;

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
    // The HUD compass's rumble: its state (0 none, 1 yellow, 2 red), two fields it clears, and
    // whether its rumble was started.
    int32_t rumbleState = 0;
    int32_t rumbleFields[2] = {};
    int32_t rumbleRunning = 0;
    // Set while a menu of the game's screens (the HUD's orders list, the inventory) has the
    // player's input.
    int32_t hudMenu = 0;
    // Marks the player as otherwise engaged: the HUD's orders list then stays shut.
    int32_t engaged = 0;
    // Whether the player may use a context action now, and the kind offered; set while the
    // player camera's keyhole view runs. The control-suspended flag holds the player's controls.
    int32_t contextActionAllowed = 1;
    int32_t contextActionKind = 0;
    int32_t controlSuspended = 0;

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
    FVEC3 headEntryPosition;
    uint32_t headEntryTime = 0;
    FVEC3 viewAngles;  // pitch, yaw, roll of the head view, degrees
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
};

constexpr int kMaxLocalPlayers = 4;
extern CLocalPlayer g_localPlayers[kMaxLocalPlayers];
extern int32_t g_localPlayerCount;

// Gives a local player its unit again after a restore.
void AssignLocalPlayerUnit(CLocalPlayer* player, CHLO* unit);
