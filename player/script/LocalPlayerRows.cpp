// The local player's rows: taking control away and giving it back, handing the player another
// unit, the head view in and out, timed player actions, the player's script words, the view ray
// and the camera manager's cameras by pointer. Rows marked "current" act on the local player the
// key actions act on (KeyMapCurrentPlayer); the others on local player 0.
#include <cmath>

#include "Core/Angles.h"
#include "Core/Vector.h"
#include "media/camera/CameraManager.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/camera/KeyMap.h"
#include "player/script/ScriptRows.h"
#include "player/script/ScriptHandles.h"
#include "shell/LevelStart.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDScreen.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace localplayerrows {

constexpr float kViewRayLength = 10000.0f;
constexpr uint32_t kViewRayFlags = 2048;

// The camera manager's active camera and the player camera's mode, kept by rows 597 and 602 and
// given back by row 598.
int32_t g_savedCamera = -1;
int32_t g_savedMode = PLAYER_CAMERA_FOLLOW;
// The script's remembered unit (row 559).
CHLO* g_scriptUnit = nullptr;
// The vectors rows 667, 686 and 688 answer: valid until the row's next call.
float g_viewRay[3] = {};
float g_cameraPosition[3] = {};
float g_cameraSecond[3] = {};

CLocalPlayer& Player0() { return g_localPlayers[0]; }
CLocalPlayer& Current() {
    const int32_t index = KeyMapCurrentPlayer();
    return g_localPlayers[index >= 0 && index < kMaxLocalPlayers ? index : 0];
}

CHLO* Object(int32_t id) { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }

bool InMode(const CLocalPlayer& player, int32_t mode) {
    return player.camera != nullptr && player.camera->mode == mode;
}

// Leaving the idle look-around (state 2) puts the unit back to work where it stands: its place
// becomes its base placement, it leaves any leader and a marker scan ends holding position.
void SetIdleState(CLocalPlayer& player, int32_t state) {
    if (player.idleState == 2 && state != 2 && player.controlledUnit != nullptr && player.controlledUnit->IsUnit()) {
        CHLOUnit* unit = static_cast<CHLOUnit*>(player.controlledUnit);
        if (CHLOGrunt* soldier = AsGrunt(unit)) {
            CHLOGrunt::LeaveLeader(soldier, nullptr);
        } else {
            unit->SetBasePlacement();
        }
        if (unit->Action == ROUTE_SCANNING) unit->EnterAIState(HOLD_POSITION);
    }
    player.idleState = state;
}

void LeaveHeadView(CLocalPlayer& player) {
    if (!InMode(player, PLAYER_CAMERA_HEAD)) return;
    player.headViewRequest = 0;
    player.RestoreNormalView(1);
}

void HudSetActionBar(int32_t value) {
    if (auto* hud = dynamic_cast<CHUDScreen*>(g_gameScreens.hud)) hud->SetActionBar(value);
}

void WriteVector(float* out, const FVEC3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The index of the camera manager's camera a module's pointer names; -1 for null or a pointer
// that is not one of the manager's cameras.
int32_t CameraIndex(const OwCamera* camera) {
    if (camera == nullptr || g_pCameraManager == nullptr) return -1;
    for (int32_t i = 0; i < g_pCameraManager->GetCameraCount(); ++i) {
        if (reinterpret_cast<const OwCamera*>(g_pCameraManager->GetCamera(i)) == camera) return i;
    }
    return -1;
}

}  // namespace localplayerrows

namespace lp = localplayerrows;

int32_t script::PlayerCameraIsMode4() { return lp::InMode(lp::Current(), PLAYER_CAMERA_HEAD) ? 1 : 0; }

void script::PlayerCameraLeaveMode16() {
    if (lp::InMode(lp::Current(), PLAYER_CAMERA_KEYHOLE)) lp::Current().camera->SetPeek(PEEK_NONE);
}

// The player camera is busy while it plays a scripted move: a camera path of its camera runs.
int32_t script::PlayerIsNotBusy() {
    const CLocalPlayer& player = lp::Current();
    if (player.camera == nullptr || g_pCameraManager == nullptr) return 1;
    const CameraRecord* record = g_pCameraManager->GetCamera(player.camera->camera);
    return record != nullptr && record->position.startTime != 0 ? 0 : 1;
}

int32_t script::PlayerSetControl(int32_t on) {
    CLocalPlayer& player = lp::Current();
    if (on == 0) {
        if (PlayerIsNotBusy()) {
            if (player.camera != nullptr) player.camera->SetPeek(PEEK_NONE);
        } else if (lp::InMode(player, PLAYER_CAMERA_KEYHOLE)) {
            player.camera->SetMode(PLAYER_CAMERA_FOLLOW);
        }
        player.contextActionKind = 0;
    }
    player.controlSuspended = on == 0 ? 1 : 0;
    return player.controlSuspended;
}

int32_t script::PlayerSetScriptMode(int32_t on) {
    CLocalPlayer& player = lp::Player0();
    player.active = on;
    if (on != 0) lp::SetIdleState(player, 0);
    else player.idleState = 2;
    return 0;
}

int32_t script::PlayerSetScriptModeB(int32_t on) {
    CLocalPlayer& player = lp::Player0();
    player.active = on;
    lp::SetIdleState(player, on != 0 ? 1 : 0);
    return 0;
}

int32_t script::PlayerSetUnit(int32_t unit) {
    lp::g_scriptUnit = lp::Object(unit);
    lp::Player0().SetControlledUnit(lp::g_scriptUnit);
    return lp::g_scriptUnit != nullptr ? 1 : 0;
}

int32_t script::GetPlayerSideDamage() { return g_playerSideVulnerable; }

// A duration that is no number, or below 0, counts completions as 0 does.
int32_t script::PlayerStartTimedAction(int32_t, int32_t count, OwSoundBank* bank, int32_t soundEvent, int32_t rule,
                                       int32_t unitState, float duration) {
    CLocalPlayer& player = lp::Player0();
    const bool timed = std::isfinite(duration) && duration > 0.0f;
    if (player.idleState == 1) player.headViewRequest = 0;
    player.StartTimedAction(count, rule, unitState, timed ? Milliseconds(duration) : 0);
    if (timed) {
        player.timedAction.duration = duration;
        player.timedAction.remainingTime = duration;
    }
    lp::HudSetActionBar(0);
    player.SetActionSound(0, soundEvent & 0xFFFF);
    player.actionScriptBank = ToGame(bank);
    return 0;
}

int32_t script::PlayerTimedActionDone() {
    CLocalPlayer& player = lp::Player0();
    if (!player.timedAction.running || !player.UpdateTimedAction()) return 0;
    player.timedAction.running = 0;
    lp::HudSetActionBar(1);
    return 1;
}

void script::PlayerSetOptionWord(int32_t value) { lp::Player0().actionDone = value; }

int32_t script::PlayerRequestMovementMode(int32_t mode) {
    if (g_pHLOManager == nullptr) return 0;
    for (CHLO* object = g_pHLOManager->GetActiveList(kLocalPlayerList, HLOT_SOLDIER); object != nullptr; object = object->Next) {
        if (CHLOGrunt* soldier = AsGrunt(object)) return soldier->RequestMovementMode(mode, 1);
    }
    return 0;
}

void script::PlayersClearWord() {
    for (CLocalPlayer& player : g_localPlayers) player.contextActionKind = 0;
}

int32_t script::PlayerAttachToUnit(int32_t unit) {
    CLocalPlayer& player = lp::Player0();
    if (g_pCameraManager != nullptr) {
        lp::g_savedCamera = g_pCameraManager->GetActiveCamera(0);
        g_pCameraManager->SetActiveCamera(0, GetViewportCameraId(0));
    }
    if (lp::Current().camera != nullptr) lp::g_savedMode = lp::Current().camera->mode;
    player.SetControlledUnit(lp::Object(unit));
    if (lp::Current().camera != nullptr) lp::Current().camera->SetMode(PLAYER_CAMERA_FOLLOW);
    player.headViewRequest = 1;
    player.EnterHeadView();
    return lp::InMode(player, PLAYER_CAMERA_HEAD) ? 1 : 0;
}

void script::PlayerDetachFromUnit(int32_t) {
    CLocalPlayer& player = lp::Player0();
    lp::LeaveHeadView(player);
    player.active = 0;
    player.idleState = 2;
    player.SetControlledUnit(nullptr);
    if (g_pCameraManager != nullptr && lp::g_savedCamera >= 0) g_pCameraManager->SetActiveCamera(0, lp::g_savedCamera);
}

void script::PlayerCameraLeaveMode4() { lp::LeaveHeadView(lp::Player0()); }

int32_t script::PlayerCameraEnterMode4() {
    CLocalPlayer& player = lp::Player0();
    player.headViewRequest = 1;
    player.EnterHeadView();
    return lp::InMode(player, PLAYER_CAMERA_HEAD) ? 1 : 0;
}

void script::PlayerSetViewWord(int32_t value) { lp::Player0().scriptViewWord = value; }

// The movie's pan back to the game: the player's first soldier under control, the player camera
// following it, and the camera the movie showed blending into the player camera over the time.
int32_t script::CameraPlayPlayerPath(float path) {
    CLocalPlayer& player = lp::Player0();
    if (g_pHLOManager == nullptr || g_pCameraManager == nullptr || player.camera == nullptr) return 0;
    CHLO* soldier = g_pHLOManager->GetActiveList(0, HLOT_SOLDIER);
    if (soldier == nullptr) return 0;
    lp::g_savedCamera = g_pCameraManager->GetActiveCamera(0);
    player.SetControlledUnit(soldier);
    player.camera->SetMode(PLAYER_CAMERA_FOLLOW);
    player.camera->Process();
    if (lp::g_savedCamera >= 0 && lp::g_savedCamera != player.camera->camera) {
        const float ms = std::isfinite(path) && path > 0.0f ? path : 0.0f;
        g_pCameraManager->BlendToCamera(lp::g_savedCamera, player.camera->camera, ms);
    }
    return 1;
}

void script::PlayerUpdatePlantExplosive() {
    if (CHLOGrunt* soldier = AsGrunt(lp::Player0().controlledUnit)) soldier->UpdatePlantExplosive();
}

// The point the active camera looks at, in the space of the instance it meets; 0, 0, 0 at the sky.
const float* script::CameraGetViewRay() {
    lp::g_viewRay[0] = lp::g_viewRay[1] = lp::g_viewRay[2] = 0.0f;
    if (g_pCameraManager == nullptr || g_pEnvironment == nullptr) return lp::g_viewRay;
    const int32_t camera = g_pCameraManager->GetActiveCamera(0);
    if (camera < 0) return lp::g_viewRay;
    const FVEC3 start = g_pCameraManager->GetCameraPosition(camera);
    FVEC3 direction;
    AnglesToDirection(g_pCameraManager->GetCameraAngles(camera), direction);
    const FVEC3 end{start.x + direction.x * lp::kViewRayLength, start.y + direction.y * lp::kViewRayLength,
                    start.z + direction.z * lp::kViewRayLength};
    _HITINFO hit;
    if (g_pEnvironment->CastRayAllInstances(start, end, hit, lp::kViewRayFlags) != 0 && hit.instance != nullptr) {
        lp::WriteVector(lp::g_viewRay, hit.hitPoint);
    }
    return lp::g_viewRay;
}

void script::PlayerSetControlSuspended(int32_t value) { lp::Player0().controlSuspended = value; }
int32_t script::PlayerGetContextActionsEnabled() { return lp::Player0().contextActionAllowed; }
void script::PlayerSetContextActionsEnabled(int32_t value) { lp::Player0().contextActionAllowed = value; }

OwCamera* script::CameraGetPointer(int32_t index) {
    if (g_pCameraManager == nullptr) return nullptr;
    return reinterpret_cast<OwCamera*>(const_cast<CameraRecord*>(g_pCameraManager->GetCamera(index)));
}

void script::CameraSetPosition(OwCamera* camera, const float* position) {
    const int32_t index = lp::CameraIndex(camera);
    if (index >= 0 && position != nullptr) {
        g_pCameraManager->SetCameraPosition(FVEC3{position[0], position[1], position[2]}, index);
    }
}

const float* script::CameraGetPosition(OwCamera* camera) {
    const int32_t index = lp::CameraIndex(camera);
    lp::WriteVector(lp::g_cameraPosition, index >= 0 ? g_pCameraManager->GetCameraPosition(index) : FVEC3{});
    return lp::g_cameraPosition;
}

int32_t script::CameraSetSecondVector(OwCamera* camera, const float* vector) {
    const int32_t index = lp::CameraIndex(camera);
    if (index < 0 || vector == nullptr) return 0;
    g_pCameraManager->SetTargetPosition(FVEC3{vector[0], vector[1], vector[2]}, index);
    return 1;
}

const float* script::CameraGetSecondVector(OwCamera* camera) {
    const int32_t index = lp::CameraIndex(camera);
    lp::WriteVector(lp::g_cameraSecond, index >= 0 ? g_pCameraManager->GetTargetPosition(index) : FVEC3{});
    return lp::g_cameraSecond;
}
