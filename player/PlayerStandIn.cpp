#include "player/PlayerStandIn.h"

#include "Core/Input.h"
#include "Core/MemTrack.h"
#include "Core/ServiceTrace.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"

PlayerStandInAnswers g_playerStandIn;

namespace {

constexpr int kSkipKeys[] = {0x39, 0x1C, 0x01};  // space, Enter, Escape

}  // namespace


void ResetLocalPlayer(int32_t index) {
    TraceStandInCall("player", "ResetLocalPlayer %d", index);
    if (index < 0 || index >= kMaxLocalPlayers) return;
    // The input share is real: the player reads device 0 through binding set 0.
    CLocalPlayer& player = g_localPlayers[index];
    player.deviceIndex = 0;
    player.bindingSet = 0;
    player.Reset();
}

void UpdateLocalPlayerControls(int32_t index) {
    TraceStandInCall("player", "UpdateLocalPlayerControls %d", index);
    if (index >= 0 && index < kMaxLocalPlayers) g_localPlayers[index].UpdateControls();
}

int32_t SkipControlPressed() {
    if (g_playerStandIn.skipControl) return 1;
    for (int key : kSkipKeys) {
        if (InputIsKeyPressed(key)) return 1;
    }
    return 0;
}

int32_t AdvanceFlagSet() { return g_playerStandIn.advanceFlag; }
void ClearKeyMap() { TraceStandInCall("player", "KeyMap::Clear"); }
void RunKeyMap() { TraceStandInCall("player", "KeyMap::Run"); }

void DeletePlayerCameras() {
    TraceStandInCall("player", "CPlayerCamera::DeleteAll");
    for (CPlayerCamera*& camera : g_pViewportCameras) {
        MEM_OWNER("PlayerStandIn", "DeletePlayerCameras");
        delete camera;
        camera = nullptr;
    }
    g_localPlayers[0].camera = nullptr;
}

int32_t PlayerCameraMode(int32_t viewport) {
    if (viewport < 0 || viewport >= kViewportCameraCount || !g_pViewportCameras[viewport]) return 0;
    return g_pViewportCameras[viewport]->mode;
}
void UpdatePlayerCamera(int32_t viewport) { TraceStandInCall("player", "CPlayerCamera::Update %d", viewport); }

void CameraHistoryApplyShake(int32_t viewport, float shakeScale, const float lookOffset[3]) {
    TraceStandInCall("player", "CCameraHistory::ApplyShake %d %.3f %.3f %.3f %.3f", viewport, shakeScale,
                     lookOffset[0], lookOffset[1], lookOffset[2]);
}

void CameraHistoryViewportStep(int32_t viewport) {
    TraceStandInCall("player", "CCameraHistory::ViewportStep %d", viewport);
}

void ClearPlayerCameraTransition(int32_t viewport) {
    TraceStandInCall("player", "CPlayerCamera::ClearTransition %d", viewport);
}

int32_t IsHudSuppressed() { return g_playerStandIn.hudSuppressed; }
float KeyholeSway() { return g_playerStandIn.keyholeSway; }
int32_t IsRouteDisplayOn() { return g_playerStandIn.routeDisplay; }

void UpdateSpawnZones() { TraceStandInCall("player", "SpawnZones::Update"); }
