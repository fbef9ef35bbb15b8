// Camera and script-timer rows: moves, shakes, resets, the active camera (at once or after a
// time), the level's own timers and the request of the nearest-soldier split view. The camera
// manager ignores an index outside its cameras.
#include "player/script/ScriptRows.h"

#include <cstddef>

#include "ai/NearestSoldierView.h"
#include "media/camera/CameraManager.h"
#include "media/camera/CameraRecord.h"
#include "player/GameScriptOperations.h"
#include "shell/InGameFrame.h"
#include "shell/TimerPool.h"

// The timer items a module reads are the timer pool's records.
static_assert(offsetof(OwTimerItem, state) == offsetof(TimerRecord, state));
static_assert(offsetof(OwTimerItem, flags) == offsetof(TimerRecord, flags));
static_assert(offsetof(OwTimerItem, start) == offsetof(TimerRecord, start));
static_assert(offsetof(OwTimerItem, interval) == offsetof(TimerRecord, interval));
static_assert(offsetof(OwTimerItem, lastFire) == offsetof(TimerRecord, lastFire));
static_assert(offsetof(OwTimerItem, duration) == offsetof(TimerRecord, duration));
static_assert(offsetof(OwTimerItem, key) == offsetof(TimerRecord, key));
static_assert(offsetof(OwTimerItem, userWords) == offsetof(TimerRecord, parameters));
static_assert(sizeof(OwTimerItem::userWords) == sizeof(TimerRecord::parameters));
static_assert(sizeof(OwTimerItem) <= sizeof(TimerRecord));

namespace camerarows {

constexpr uint32_t kScriptTimerFlags = TF_PROTECTED | TF_ONESHOT | TF_KEYED;

bool IsShaking(int32_t camera) {
    const CameraRecord* record = g_pCameraManager ? g_pCameraManager->GetCamera(camera) : nullptr;
    return record && (record->flags & CAMF_SHAKING) != 0;
}

void SetActiveFromTimer(TimerRecord* timer) {
    script::CameraSetActiveCallback(reinterpret_cast<OwTimerItem*>(timer));
}

}  // namespace camerarows

void script::CameraMoveBy(float dx, float dy, float dz) {
    if (g_pCameraManager) g_pCameraManager->MoveCamera(FVEC3{dx, dy, dz}, 0);
}

void script::CameraStartShake(float amplitude, float hold, float decay, int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->StartShake(amplitude, hold, decay, camera);
}

void script::CameraStartShakeB(float amplitude, float hold, int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->StartShakeUntimed(amplitude, hold, camera);
}

// Only a shaking camera is stopped: a still one keeps its place even when it would go back to
// where a shake once began.
void script::CameraStopShake(int32_t camera) {
    if (camerarows::IsShaking(camera)) g_pCameraManager->StopShake(camera);
}

void script::CameraStartShakeC(float amplitude, float hold, int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->StartSway(amplitude, hold, camera);
}

void script::CameraSetEffectValue(float amplitude, int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->SetShakeAmplitude(amplitude, camera);
}

int32_t script::CameraIsShaking(int32_t camera) { return camerarows::IsShaking(camera) ? 1 : 0; }

void script::CameraResetAll() {
    if (g_pCameraManager) g_pCameraManager->ResetAll();
}

void script::CameraReset(int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->ResetCamera(camera);
}

void script::CameraSetActive(int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->SetActiveCamera(0, camera);
    g_scriptGameWords.cameraOverride = 0;
}

// A one-shot timer of the script's (protected, keyed) that calls the level's callback with its
// item after the delay in game milliseconds. The callback lives in the module: the module's unload
// removes the timer if it has not fired.
OwTimerItem* script::TimerAdd(OwTimerCallback callback, float delay) {
    if (!callback || !g_pTimerManager) return nullptr;
    TimerRequest request;
    request.callback = reinterpret_cast<TimerCallback>(callback);
    request.delay = Milliseconds(delay);
    request.flags = camerarows::kScriptTimerFlags;
    return reinterpret_cast<OwTimerItem*>(g_pTimerManager->AddTimer(request));
}

void script::CameraSetActiveCallback(OwTimerItem* item) {
    if (item) CameraSetActive(static_cast<int32_t>(item->userWords[0]));
}

// Not saved with the game: the switch is part of a moment the level plays, which a load restarts.
OwTimerItem* script::CameraSetActiveAfter(int32_t camera, float delay) {
    if (!g_pTimerManager) return nullptr;
    TimerRequest request;
    request.callback = &camerarows::SetActiveFromTimer;
    request.parameters[0] = static_cast<uint32_t>(camera);
    request.delay = Milliseconds(delay);
    request.flags = camerarows::kScriptTimerFlags;
    return reinterpret_cast<OwTimerItem*>(g_pTimerManager->AddTimer(request));
}

// The nearest-soldier split view: the level asks for it and the in-game frame takes the request
// up at its next pass (and lays the full screen back when it is withdrawn).
void script::SetCameraMode(int32_t value) { g_viewportLayout.twoPlayerRequested = value; }

// What the split view's second camera shows: the soldier (0) or the player looking at him (1).
int32_t script::SetCameraFlag(int32_t flag) {
    g_nearestSoldierView.requestedChoice = flag != 0 ? 1 : 0;
    return g_nearestSoldierView.requestedChoice;
}
