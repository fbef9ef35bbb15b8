// Camera and script-timer rows that are built: shakes, resets, the active camera and the level's
// own timers.
#include "player/script/ScriptRows.h"

#include <cstddef>

#include "media/camera/CameraManager.h"
#include "player/GameScriptOperations.h"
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

void script::CameraStartShake(float amplitude, float hold, float decay, int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->StartShake(amplitude, hold, decay, camera);
}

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
    request.flags = TF_PROTECTED | TF_ONESHOT | TF_KEYED;
    return reinterpret_cast<OwTimerItem*>(g_pTimerManager->AddTimer(request));
}
