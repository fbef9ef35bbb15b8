// Stand-in for the player subsystem's operations that the shell's flows call (the control
// mapper, the local players' control update and their controls, the key map, the player cameras
// and the spawn zones), until the player and game-controls issues write them. Each call is
// written to the service trace; answers are the neutral ones unless a test sets g_playerStandIn.
#pragma once

#include <cstdint>

struct PlayerStandInAnswers {
    int32_t skipControl = 0;      // what control 32 (the skip) answers, besides a pressed key
    int32_t advanceFlag = 0;      // local player 0's advance flag
    int32_t hudSuppressed = 0;    // the player's HUD is switched off
    float keyholeSway = 0.0f;     // the player camera's key-hole sway
    int32_t routeDisplay = 0;     // the player's route display is switched on
};
extern PlayerStandInAnswers g_playerStandIn;

// Both are traced and reach the local player's input share (Reset on device 0 and binding set 0,
// UpdateControls); the rest of the player's control update is not written yet.
void ResetLocalPlayer(int32_t index);
void UpdateLocalPlayerControls(int32_t index);
// Control 32 of local player 0 with test kind 2: 1 when the player asks to skip. A press of
// space, Enter or Escape counts while no control mapper exists.
int32_t SkipControlPressed();
int32_t AdvanceFlagSet();
void ClearKeyMap();
void RunKeyMap();
// Frees every player camera of the viewport-camera table (CPlayerCamera) and clears local player
// 0's camera field.
void DeletePlayerCameras();
// The mode of viewport i's player camera; 0 while the viewport has none.
int32_t PlayerCameraMode(int32_t viewport);
int32_t IsHudSuppressed();
void UpdatePlayerCamera(int32_t viewport);
void ClearPlayerCameraTransition(int32_t viewport);
// The viewport's camera-history object: in the free-look mode, the camera manager's gathered
// shake (scaled by the given factor) becomes a camera offset and the look offset is applied;
// then the history's viewport step places the player camera.
void CameraHistoryApplyShake(int32_t viewport, float shakeScale, const float lookOffset[3]);
void CameraHistoryViewportStep(int32_t viewport);
float KeyholeSway();
int32_t IsRouteDisplayOn();
void UpdateSpawnZones();
