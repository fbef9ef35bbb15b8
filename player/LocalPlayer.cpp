/*
 * Turns key, pad and mouse input into each local player's axes, control states and aim, and passes
 * them on to the controlled unit. Update runs the sequence: suspension and pending door first,
 * then the axes, the control states, the mouse aim that fills axes left at zero, the double push,
 * and at last the unit control and the report to the level. Bindings come from the shared control
 * mapper, and without one no control answers. The free functions give other code a player's state
 * by index, with a fixed answer for an index out of range.
 */
#include "player/LocalPlayer.h"

#include <cmath>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/Input.h"
#include "Core/InputState.h"
#include "Core/MouseSmoother.h"
#include "Core/RegistryKey.h"
#include "ai/DetectionMonitor.h"
#include "media/camera/CameraManager.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/HLODoor.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/PlayerCamera.h"
#include "platform/window/Window.h"
#include "render/Primitives.h"
#include "shell/InterfaceMode.h"
#include "world/Environment.h"

CLocalPlayer g_localPlayers[kMaxLocalPlayers];
int32_t g_localPlayerCount = 0;

namespace local_player {

const char* const kGameKeyPath = "SOFTWARE\\Quenby Games\\Ostwick\\";
MenuInputQuery g_menuQuery = nullptr;
MenuInputQuery g_gameScreenQuery = nullptr;

// Compared with values that have mostly been through Shaped, so a stick has to pass about 0.84 of
// its travel (0.84 squared is about 0.7) to count as pushed.
constexpr float kDoublePushThreshold = 0.7f;
constexpr uint32_t kDoublePushWindowMs = 500;
constexpr float kMouseAimStep = 0.2f;
constexpr uint32_t kEnvCutSceneBit = 0x1;
constexpr int32_t kSpottedRumble = 17;
constexpr int kSkipKeys[] = {0x39, 0x1C, 0x01};  // space, Enter, Escape

// Squares the value but keeps its sign, which gives finer control near the centre: 0.5 becomes
// 0.25 and -0.5 becomes -0.25, while a key's full 1 or -1 is unchanged.
float Shaped(float v) { return v * std::fabs(v); }
float Clamped(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }
int Zone(float v) { return v > kDoublePushThreshold ? 1 : (v < -kDoublePushThreshold ? -1 : 0); }

CHLOUnit* AsUnit(CHLO* hlo) { return hlo != nullptr && hlo->IsUnit() ? static_cast<CHLOUnit*>(hlo) : nullptr; }

const CLocalPlayer* PlayerAt(int32_t index) {
    return index >= 0 && index < kMaxLocalPlayers ? &g_localPlayers[index] : nullptr;
}

}  // namespace local_player

// Indexed by effect number, so rows must keep their places; the last one, 17, is the effect
// SetSpottedWarning starts.
const RumbleEffect kRumbleEffects[kRumbleEffectCount] = {
    {0, 32767, 200, 2, 0, 0},      {0, 16384, 300, 2, 0, 0},     {16384, 0, 200, 2, 0, 0},
    {0, 16384, 300, 2, 0, 0},      {32767, 0, 300, 2, 0, 0},     {4096, 0, 250, 2, 2, 1000},
    {256, 0, 2000, 2, 0, 0},       {0, 1024, 1000, 2, 2, 2000},  {32767, 0, 500, 2, 1, 0},
    {0, 16384, 500, 2, 1, 0},      {32767, 0, 300, 2, 0, 0},     {0, 1024, 1000, 2, 2, 2000},
    {0, 32767, 200, 2, 0, 0},      {0, 1024, 1000, 2, 2, 2000},  {1024, 0, 200, 2, 0, 0},
    {0, 8192, 200, 2, 0, 0},       {16384, 0, 200, 2, 0, 0},     {32767, 0, 200, 2, 0, 0},
};

void SetMenuInputQuery(MenuInputQuery query) { local_player::g_menuQuery = query; }

int TopScreenTakesMenuInput() { return local_player::g_menuQuery && local_player::g_menuQuery() ? 1 : 0; }

void SetGameScreenQuery(MenuInputQuery query) { local_player::g_gameScreenQuery = query; }

int GameScreenOnTop() { return local_player::g_gameScreenQuery && local_player::g_gameScreenQuery() ? 1 : 0; }

void AssignLocalPlayerUnit(CLocalPlayer* player, CHLO* unit) {
    if (player) player->SetControlledUnit(unit);
}

int32_t PlayerContextAction(int32_t player) {
    const CLocalPlayer* p = local_player::PlayerAt(player);
    return p ? p->contextActionKind : 0;
}

int32_t PlayerBusyWord(int32_t player) {
    const CLocalPlayer* p = local_player::PlayerAt(player);
    return p && p->timedAction.running ? 1 : 0;
}

TimedActionProgress PlayerTimedActionProgress(int32_t player) {
    const CLocalPlayer* p = local_player::PlayerAt(player);
    return p ? p->GetTimedActionProgress() : TimedActionProgress{};
}

int32_t PlayerShowsTimedActionProgress(int32_t player) {
    const CLocalPlayer* p = local_player::PlayerAt(player);
    return p && !p->actionCompleteShown ? 1 : 0;
}

// An index out of range gives 1 here, not 0.
int32_t PlayerItemChangeCount(int32_t player) {
    const CLocalPlayer* p = local_player::PlayerAt(player);
    return p ? p->itemChangeCount : 1;
}

int32_t IsHudSuppressed() { return g_localPlayers[0].hudSuppressed; }

int32_t SkipControlPressed() {
    // With a mapper only the bound control counts; the fixed keys serve just while no mapper
    // exists.
    if (g_pControlMapper) return g_localPlayers[0].TestControl(CONTROL_MOVIE_CANCEL, CONTROL_PRESSED);
    for (int key : local_player::kSkipKeys) {
        if (InputIsKeyPressed(key)) return 1;
    }
    return 0;
}

CLocalPlayer::CLocalPlayer() {
    for (uint32_t i = 0; i < kControlCount; ++i) {
        // The idle bit has to be set from the start: UpdateControls begins a press only from a
        // state that has it, so a control with no bits set would never register one.
        controlState[i] = CONTROL_IDLE;
        pressTime[i] = 0;
    }
}

void CLocalPlayer::Reset() {
    CRegistryKey key;
    const bool open = key.Open(plat::RegRoot::LocalMachine, local_player::kGameKeyPath) != 0;
    uint32_t invert = 0;
    // A registry key that cannot be opened, or a missing value, leaves the mouse not inverted.
    mouseInvert = open && key.QueryDWORD("MouseInvert", &invert) && invert != 0 ? 1 : 0;
    if (controlledUnit != nullptr) SetControlledUnit(nullptr);
    controlledUnit = nullptr;
    active = 1;
    keyboardMouseLive = mouseAimUsed = keyboardMovement = 0;
    turn = forward = strafe = forwardCopy = previousTurn = previousForward = aimYaw = aimPitch = 0.0f;
    mousePitch = mouseYaw = mouseDx = mouseDy = 0.0f;
    doublePushNow = 0;
    doublePushDone = 1;
    firstPushTurn = firstPushForward = 0.0f;
    firstPushTime = 0;
    backInCentre = 0;
    vehicleLock = 0;
    disguiseStatus = 0;
    scriptSuspend = 0;
    controlSuspended = 0;
    contextActionAllowed = 1;
    contextActionKind = contextKindFromLevel = 0;
    movieCancelLatch = 0;
    stanceLatch = 1;
    walkToggle = 0;
    stealthReleaseTime = 0;
    lookAtTarget = nullptr;
    lookAtTime = 0;
    deathTimer = 0;
    spottedWarning = 0;
    nextBeepTime = 0;
    warningRumble = 0;
    peekBack = 0;
    peekBackTime = 0;
    idleState = 0;
    headViewRequest = 0;
    actionDone = lockPicking = pocketPicking = 0;
    timedAction = TimedAction{};
    actionSoundBank = actionSoundEvent = 0;
    actionScriptBank = nullptr;
    actionSoundKey = 0;
    actionSoundStarted = actionSoundRestart = 0;
    actionCompleteShown = 1;
    actionTarget = nullptr;
    pendingDoor = -1;
    pendingDoorDeadline = 0;
    climbBoxInReach = nullptr;
    climbState = 0;
    climbBox = nullptr;
    closeActionEngaged = 0;
    uint32_t flags = 0;
    // The stored flags are taken only when they include the pad bit; otherwise controllerFlags
    // keeps the value it had before the reset.
    if (open && key.QueryDWORD("Controller", &flags) && (flags & CONTROLLER_PAD)) {
        controllerFlags = static_cast<int32_t>(flags);
    }
    ResetControls();
}

void CLocalPlayer::ResetControls() {
    for (uint32_t i = 0; i < kControlCount; ++i) {
        controlState[i] = CONTROL_IDLE;
        pressTime[i] = 0;
    }
    // TestBinding reads keys and mouse buttons from the input layer, not from controlState, so
    // both sides have to be cleared.
    InputClearMouseButtons();
    InputClearKeys();
}

int CLocalPlayer::TestBinding(int32_t control, int32_t binding, int32_t mask, int menuScreen) const {
    // Codes the input layer does not have (a key file may hold them) never match.
    if (!IsBindingUsable(binding)) return 0;
    const int32_t code = BindingCodeOf(binding);
    const bool pad = (controllerFlags & CONTROLLER_PAD) != 0;
    switch (BindingClassOf(binding)) {
    case BINDING_KEY:
        // In pad mode the keyboard is ignored, except for pause and while a menu screen takes the
        // input.
        if (pad && control != CONTROL_PAUSE && !menuScreen) return 0;
        // Only the first of these bits found in the mask is tested for a key: pressed together
        // with held answers for pressed alone. The pad's inputs below match on any bit of the
        // mask.
        if (mask & CONTROL_PRESSED) return InputIsKeyPressed(code);
        if (mask & CONTROL_HELD) return InputIsKeyDown(code);
        if (mask & CONTROL_RELEASED) return InputIsKeyReleased(code);
        return 0;
    case BINDING_JOY_AXIS:
    case BINDING_JOY_BUTTON: {
        // A pad alone can work the menus (and pause) whether or not pad mode is chosen.
        const bool menuControl =
            control == CONTROL_PAUSE || (control >= CONTROL_MENU_UP && control <= CONTROL_MENU_SELECT);
        if (!pad && !(menuScreen && menuControl)) return 0;
        // The index has to lie within the array and also below the number of joysticks present.
        if (deviceIndex < 0 || deviceIndex >= kMaxJoysticks || deviceIndex >= g_Input.joystickCount) return 0;
        // Axes follow the 16 button entries in the same array, so axis 2 is entry 18.
        const int index = BindingClassOf(binding) == BINDING_JOY_AXIS ? 16 + code : code;
        return (g_Input.joystickInputs[deviceIndex][index].flags & mask) != 0;
    }
    case BINDING_MOUSE_BUTTON:
        // Every state but up counts, whatever the mask: a held button also answers "pressed".
        return pad ? 0 : InputIsMouseButtonDown(code);
    default:
        return 0;
    }
}

// True as soon as one of the control's binding slots matches. A deviceIndex of -1 shuts the player
// off from all input, the keyboard included.
int CLocalPlayer::TestControl(int32_t control, int32_t mask) const {
    if (deviceIndex == -1 || !g_pControlMapper) return 0;
    if (control < 0 || control >= static_cast<int32_t>(kControlCount)) return 0;
    const int menuScreen = TopScreenTakesMenuInput();
    for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
        const int32_t binding =
            g_pControlMapper->GetBinding(static_cast<uint32_t>(bindingSet), slot, static_cast<uint32_t>(control));
        if (TestBinding(control, binding, mask, menuScreen)) return 1;
    }
    return 0;
}

// Moves each control one step per call. A key down for two frames and then up goes through pressed
// and held, held, released and idle, then idle. Calling it twice in a frame would use up the
// one-frame pressed and released states.
void CLocalPlayer::UpdateControls() {
    if (g_Input.joystickCount == 0) controllerFlags &= ~CONTROLLER_PAD;
    keyboardMouseLive = (!(controllerFlags & CONTROLLER_PAD) || TopScreenTakesMenuInput()) ? 1 : 0;
    for (int32_t control = 0; control < static_cast<int32_t>(kControlCount); ++control) {
        int32_t& state = controlState[control];
        if (TestControl(control, CONTROL_HELD)) {
            if (state & CONTROL_IDLE) {
                state = CONTROL_PRESSED | CONTROL_HELD;
                pressTime[control] = GameMilliseconds();
            } else if (state & CONTROL_PRESSED) {
                state = CONTROL_HELD;
            }
            // Pause and objectives can be used without ending the idle that follows a hand-over.
            if (control != CONTROL_PAUSE && control != CONTROL_OBJECTIVES) EndHandOverIdle();
        } else if (state & CONTROL_HELD) {
            // Released carries the idle bit too, so a control pushed again on the very next frame
            // still counts as a new press.
            state = CONTROL_RELEASED | CONTROL_IDLE;
        } else if (state & CONTROL_RELEASED) {
            state = CONTROL_IDLE;
        }
    }
}

void CLocalPlayer::ReportDress() {
    if (controlledUnit == nullptr || g_pLevelTable == nullptr) return;
    // The level's disguise threshold, which the detection monitor keeps.
    const int32_t threshold = g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->disguiseThreshold : 0;
    // Without a detection monitor the threshold is 0. The flag is 1 for a uniform class strictly
    // below the threshold, so a class equal to it gives 0.
    const int32_t disguise = CHLOGrunt::GetUniformClass(controlledUnit) < threshold ? 1 : 0;
    // Sent as a notice, with -1 in the second word; whatever the level writes back into this block
    // is not read. The status comes from the next question alone.
    TellLevel(37, {controlledUnit->ID, -1, 0, disguise});
    // Stores 2 for a non-zero answer and 1 otherwise, so the 0 set by Reset lasts until the first
    // report made with both a unit and a running level.
    disguiseStatus = AskLevel(65, {controlledUnit->ID}) != 0 ? 2 : 1;
}

// With two controls the first gives the negative side and the second the positive: a held left key
// makes -1, a held right key 1, and both together -1, because the second is read only when the
// first is zero. With CONTROL_NONE as the second, the first control's value comes back with its
// own sign.
float CLocalPlayer::GetControlAxis(int32_t first, int32_t second) {
    float value = 0.0f;
    const int menuScreen = TopScreenTakesMenuInput();
    const bool pad = (controllerFlags & CONTROLLER_PAD) != 0;
    const auto padValue = [&](int32_t control) {
        float v = 0.0f;
        if (!g_pControlMapper || control < 0 || control >= static_cast<int32_t>(kControlCount)) return v;
        if (deviceIndex < 0 || deviceIndex >= kMaxJoysticks || deviceIndex >= g_Input.joystickCount) return v;
        for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
            const int32_t binding = g_pControlMapper->GetBinding(static_cast<uint32_t>(bindingSet), slot,
                                                                 static_cast<uint32_t>(control));
            if (binding == kBindingUnbound || BindingClassOf(binding) != BINDING_JOY_AXIS || !IsBindingUsable(binding)) continue;
            v = g_Input.joystickInputs[deviceIndex][16 + BindingCodeOf(binding)].value;
            if (v != 0.0f) mouseAimUsed = 0;
        }
        return v;
    };
    const auto keyValue = [&](int32_t control) {
        float v = 0.0f;
        if (!g_pControlMapper || control < 0 || control >= static_cast<int32_t>(kControlCount)) return v;
        for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
            const int32_t binding = g_pControlMapper->GetBinding(static_cast<uint32_t>(bindingSet), slot,
                                                                 static_cast<uint32_t>(control));
            if (binding == kBindingUnbound || BindingClassOf(binding) != BINDING_KEY || !IsBindingUsable(binding)) continue;
            if (InputIsKeyDown(BindingCodeOf(binding))) {
                v = 1.0f;
                // UpdateMouseAim uses this to let a turn made with keys switch the mouse aim off.
                keyboardMovement = 1;
            }
        }
        return v;
    };
    if (pad) {
        value = padValue(first);
        if (second != CONTROL_NONE) value = value != 0.0f ? -value : padValue(second);
        // A pad's value is final, even when it is zero, unless a menu screen is up; there a pad at
        // rest lets the keys be read, so both can work the menu.
        if (!(menuScreen && value == 0.0f)) return value;
    }
    value = keyValue(first);
    if (second != CONTROL_NONE) value = value != 0.0f ? -value : keyValue(second);
    return value;
}

void CLocalPlayer::EndHandOverIdle() {
    if (idleState == 2) idleState = 0;
}

void CLocalPlayer::Update() {
    const uint32_t now = GameMilliseconds();
    // 1-3: the script's suspension, a movie pulling the eyes out of the head view, the door to close.
    if (scriptSuspend == 1 && controlSuspended == 0 && (camera == nullptr || camera->mode != PLAYER_CAMERA_HEAD)) {
        controlSuspended = 1;
    }
    if (g_guiHidden == 1 && camera != nullptr && camera->mode == PLAYER_CAMERA_HEAD) {
        headViewRequest = 0;
        RestoreNormalView(1);
    }
    // Tried again on each update until Operate succeeds or the deadline passes. Only a success
    // clears the pending door.
    if (pendingDoor != -1 && now < pendingDoorDeadline) {
        CHLODoor* const door = CHLODoor::Find(pendingDoor);
        if (door != nullptr && door->Operate(1, local_player::AsUnit(controlledUnit), 1, CHLODoor::kDefaultSound, 0) != 0) {
            pendingDoor = -1;
            pendingDoorDeadline = 0;
        }
    }
    // 4: an inactive player only looks.
    if (!active) {
        // Returns before any axis or control state is read. The dress is still reported here,
        // without the cut-scene test that guards the report at the end of the method.
        if (controlledUnit != nullptr) UpdateView();
        ReportDress();
        return;
    }
    // 5: the timed action and the climb.
    MonitorTimedAction();
    if (climbState != 0) UpdateClimb();
    // 6-8: the pad bit, the axes, the control states.
    if (g_Input.joystickCount == 0) controllerFlags &= ~CONTROLLER_PAD;
    const bool pad = (controllerFlags & CONTROLLER_PAD) != 0;
    keyboardMouseLive = (!pad || TopScreenTakesMenuInput()) ? 1 : 0;
    // Saved before the axes are cleared, because UpdateDoublePush compares this frame's zones with
    // the last frame's to spot a new push.
    previousTurn = turn;
    previousForward = forward;
    turn = forward = strafe = forwardCopy = 0.0f;
    keyboardMovement = 0;
    const CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    const bool riding = soldier != nullptr && soldier->Vehicle != nullptr;
    // On a vehicle without a pad, the strafe keys do the steering in place of the turn keys.
    turn = riding && !pad ? GetControlAxis(CONTROL_STRAFE_LEFT, CONTROL_STRAFE_RIGHT)
                          : GetControlAxis(CONTROL_TURN_LEFT, CONTROL_TURN_RIGHT);
    // Forward stays 0 while the peek control is held, so those keys do not move the unit
    // meanwhile.
    if (!TestControl(CONTROL_KBPEEK_ACTIVATE, CONTROL_HELD)) forward = GetControlAxis(CONTROL_FORWARD, CONTROL_BACKWARD);
    turn = local_player::Shaped(turn);
    forward = local_player::Shaped(forward);
    aimYaw = local_player::Shaped(GetControlAxis(CONTROL_AIM_YAW_AXIS, CONTROL_NONE));
    aimPitch = local_player::Shaped(GetControlAxis(CONTROL_AIM_PITCH_AXIS, CONTROL_NONE));
    forwardCopy = forward;
    strafe = GetControlAxis(CONTROL_STRAFE_LEFT, CONTROL_STRAFE_RIGHT);
    // Applied before UpdateMouseAim, so it flips only pitch read from bindings; pitch from the
    // mouse has its own switch, mouseVerticalInvert.
    if (mouseInvert) aimPitch = -aimPitch;
    const int32_t liveBefore = keyboardMouseLive;
    UpdateControls();
    keyboardMouseLive = liveBefore;
    // 9-12: the mouse aim, the cursor, the idle after a hand-over, the double push.
    UpdateMouseAim();
    if (keyboardMouseLive == 1 && GameScreenOnTop() && g_Input.window != nullptr) {
        plat::Rect rect;
        if (plat::GetWindowRect(g_Input.window, rect)) {
            // Puts the cursor in the middle of the window: with left 100 and right 900, x is 100 +
            // 400 = 500. Adding the left and top edges matters when the window does not start at
            // the screen's corner.
            InputSetMousePosition(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
        }
    }
    // Comes after the mouse aim, so that moving the mouse ends the idle as well as a stick or a
    // key does.
    if (aimYaw != 0.0f || aimPitch != 0.0f || turn != 0.0f || forward != 0.0f) EndHandOverIdle();
    // Needs the final turn and forward, so it follows the mouse aim; it precedes ControlUnit so
    // that a double push is known in the same frame.
    UpdateDoublePush();
    // 13-14: the unit control and the status report.
    if (controlledUnit != nullptr) ControlUnit();
    // Every 30 frames the log follows player 0's unit: where it stands and how it moves.
    if (this == &g_localPlayers[0] && controlledUnit != nullptr && g_pRealClock != nullptr &&
        g_pRealClock->GetFrameCounter() % 30 == 0 && EventLogOn()) {
        FVEC3 at;
        controlledUnit->GetPosition(&at);
        const CHLOUnit* const unit = local_player::AsUnit(controlledUnit);
        EventLogLine("player", "unit %d at %.1f %.1f %.1f mode %d", controlledUnit->ID, at.x, at.y, at.z,
                     unit != nullptr ? unit->MoveMode : -1);
    }
    if (g_pEnvironment == nullptr || (g_pEnvironment->GetFlags() & local_player::kEnvCutSceneBit) == 0) ReportDress();
}

// Fills only what the bindings left at zero: aimPitch from a pitch that builds up over frames, and
// turn from the mouse's sideways movement. It reads the camera of viewport 0, whichever player it
// runs for.
void CLocalPlayer::UpdateMouseAim() {
    CPlayerCamera* const view = GetViewportCamera(0);
    if (view == nullptr) return;
    const CHLOGrunt* const soldier = AsGrunt(controlledUnit);
    const bool driver = soldier != nullptr && soldier->Vehicle != nullptr && soldier->Vehicle->GetCrewRole(soldier) == kCrewRoleDriver;
    // The mouse gives way to a turn made with keys, to pad mode, to a view whose mode has none of
    // the 0x76 bits, and to driving a vehicle. Passengers keep it.
    const bool off = (keyboardMovement && turn != 0.0f) || (controllerFlags & CONTROLLER_PAD) != 0 ||
                     (view->mode & 0x76) == 0 || driver;
    if (off) {
        // With keyboardMouseLive at 0 the cursor is not centred this frame either.
        mouseAimUsed = keyboardMouseLive = 0;
        if (mousePitch != 0.0f) mousePitch = aimPitch = 0.0f;
        if (mouseYaw != 0.0f) {
            mouseYaw = 0.0f;
            forward = 0.0f;
        }
        return;
    }
    // The built-up aim carries over only from a frame in which the mouse aim was live; otherwise
    // it starts again from zero.
    if (!mouseAimUsed) mousePitch = mouseYaw = 0.0f;
    // The frame's movement scaled by the real clock's frame time, so the aim turns at the same
    // rate whatever the frame rate.
    float dx = 0.0f;
    float dy = 0.0f;
    g_MouseSmoother.GetSmoothed(dx, dy);
    // The sensitivity is a divisor, so a larger setting gives less aim for the same movement.
    mouseDy = dy / mouseVerticalSensitivity;
    if (mouseVerticalInvert == 1) mouseDy = -mouseDy;
    mouseDx = -dx / mouseHorizontalSensitivity;
    // Adds a fifth of the movement each frame and stops at -1 and 1: from zero, a steady mouseDy
    // of 0.5 gives 0.1, then 0.2, and reaches the limit after about ten frames.
    mousePitch = local_player::Clamped(mousePitch + local_player::kMouseAimStep * mouseDy);
    mouseYaw = local_player::Clamped(mouseYaw + local_player::kMouseAimStep * mouseDx);
    if (aimPitch == 0.0f) {
        aimPitch = mousePitch;
        if (mousePitch != 0.0f) {
            keyboardMouseLive = 1;
            AppendDebugText("Using mouse aim vec\n");
        }
    } else {
        AppendDebugText("Clearing the mouse aim vec\n");
        // Pitch from a binding wins, and the mouse's share is dropped so that it does not jump
        // back in when that input ends.
        mousePitch = 0.0f;
    }
    if (turn == 0.0f) {
        // The keyhole view turns by the built-up yaw, the others by this frame's movement alone.
        // With dx 10 and sensitivity 20, mouseDx is -0.5 and a yaw starting at zero becomes -0.1,
        // so the keyhole view turns by 0.1 and another view by 0.5. The minus undoes the sign
        // change made in mouseDx.
        if (view->mode == PLAYER_CAMERA_KEYHOLE) {
            turn = -mouseYaw;
        } else if (dx != 0.0f) {
            turn = dx / mouseHorizontalSensitivity;
            keyboardMouseLive = 1;
        }
    }
    mouseAimUsed = keyboardMouseLive;
}

// Finds two pushes in the same direction with a return to the centre between them. Turn at 1 at
// 1000 ms starts the wait, 0 at 1100 ms marks the centre, and 1 again at 1300 ms sets
// doublePushNow for that one call.
void CLocalPlayer::UpdateDoublePush() {
    using local_player::Zone;
    doublePushNow = 0;
    const uint32_t now = GameMilliseconds();
    const bool turnOut = Zone(turn) != 0;
    const bool forwardOut = Zone(forward) != 0;
    const auto firstPush = [&] {
        firstPushTurn = turn;
        firstPushForward = forward;
        backInCentre = 0;
        doublePushDone = 0;
        firstPushTime = now;
    };
    // Both axes out at once cancel the wait, so a diagonal can start a push but never complete a
    // double one.
    if (turnOut && forwardOut) {
        firstPushTurn = firstPushForward = 0.0f;
        firstPushTime = 0;
    }
    bool waiting = firstPushTime != 0;
    // Measured from the first push, not from the return to the centre. The unsigned difference
    // stays right when the millisecond count wraps round.
    if (waiting && now - firstPushTime > local_player::kDoublePushWindowMs) {
        doublePushDone = 1;
        firstPushTime = 0;
        waiting = false;
    }
    if (waiting) {
        // A stick still held out from the first push is not a second one, so nothing else is
        // tested until both axes have been seen in the centre.
        if (!backInCentre) {
            if (!turnOut && !forwardOut) backInCentre = 1;
            return;
        }
        // The first push had an axis out, so resting in the centre does not match here and the
        // wait goes on. A push in another direction becomes the new first push.
        if (Zone(turn) == Zone(firstPushTurn) && Zone(forward) == Zone(firstPushForward)) {
            doublePushNow = 1;
            doublePushDone = 1;
            firstPushTime = 0;
        } else if (turnOut || forwardOut) {
            firstPush();
        }
        return;
    }
    // Only a change of zone starts a wait; a stick that stays out after a double push or a timeout
    // does not start another.
    if (Zone(turn) == Zone(previousTurn) && Zone(forward) == Zone(previousForward)) return;
    if (turnOut || forwardOut) firstPush();
}

// Giving the unit already held does nothing. Null lets go of the unit but leaves the camera on its
// last target.
void CLocalPlayer::SetControlledUnit(CHLO* unit) {
    if (unit != controlledUnit) {
        if (unit == nullptr) {
            controlledUnit = nullptr;
        } else {
            controlledUnit = unit;
            // A soldier taken over starts from no strafe.
            if (CHLOGrunt* soldier = AsGrunt(unit)) soldier->StopStrafe();
            // Without a viewport camera (no level's views yet) there is nothing to follow the unit.
            if (camera != nullptr) {
                camera->SetTarget(unit);
                // The camera manager follows player 0 only, so other players' units are not passed
                // to it.
                if (g_pCameraManager != nullptr && this == &g_localPlayers[0]) g_pCameraManager->SetPlayerInstance(unit->Instance);
            }
            if (EventLogOn()) EventLogLine("player", "%d controls unit %d", static_cast<int>(this - g_localPlayers), unit->ID);
        }
    }
}

void CLocalPlayer::SetSpottedWarning(int32_t level) {
    // The rumble is armed again only when the warning rises from 0: levels 1, 2, 0, 1 in turn
    // rumble on the first and the last.
    if (spottedWarning == 0) {
        nextBeepTime = 0;
        warningRumble = 0;
    }
    spottedWarning = level;
    if (level != 0 && warningRumble == 0) {
        warningRumble = 1;
        StartRumble(local_player::kSpottedRumble, 1.0f);
    }
}

// Returns 0 only for an effect number outside the table; 1 says the request was handed to the
// input layer, not that a motor ran.
int CLocalPlayer::StartRumble(int32_t effect, float strength) {
    if (effect < 0 || effect >= kRumbleEffectCount) return 0;
    if (!(strength >= 0.0f)) strength = 0.0f;   // NaN too
    if (strength > 1.0f) strength = 1.0f;
    const RumbleEffect& row = kRumbleEffects[effect];
    RumbleRequest request;
    // With strength held to 0..1 the product stays within 32767 and fits the 16-bit field: a full
    // motor at strength 0.5 gives 16383, the fraction being cut off.
    request.magnitude1 = static_cast<int16_t>(strength * (row.motor1 / 32767.0f) * 32767.0f);
    request.magnitude2 = static_cast<int16_t>(strength * (row.motor2 / 32767.0f) * 32767.0f);
    request.duration = static_cast<uint16_t>(row.durationMs & 0xFFFFu);
    request.priority = row.priority;
    request.shape = row.kind;
    request.period = row.secondTimeMs;
    InputStartRumble(request, deviceIndex);
    return 1;
}
