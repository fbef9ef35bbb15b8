#include "player/GameScriptOperations.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/ServiceTrace.h"
#include "media/anim/AnimManager.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/EMovie.h"
#include "media/movie/OverlaySpriteList.h"
#include "media/sound/Sound.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "shell/GameLinks.h"
#include "shell/TimerPool.h"
#include "world/EnvInstance.h"

ScriptGameWords g_scriptGameWords;

namespace gamescriptoperations {

CGameScriptOperations g_gameOperations;
CScriptOperations* g_pInstalled = nullptr;

// Traces a stand-in row's call and reports the row once per run.
void StandInRow(const char* name, int row, const char* format, ...) __attribute__((format(printf, 3, 4)));
void StandInRow(const char* name, int row, const char* format, ...) {
    static std::set<std::string> reported;
    if (reported.insert(name).second)
        DebugMessage("script operation %s (row %d) is a stand-in", name, row);
    char arguments[256];
    va_list args;
    va_start(args, format);
    vsnprintf(arguments, sizeof arguments, format, args);
    va_end(args);
    TraceStandInCall("player", "%s%s%s", name, arguments[0] ? " " : "", arguments);
}

CLights* Lights() { return g_pRenderDevice != nullptr ? g_pRenderDevice->GetLights() : nullptr; }

}  // namespace gamescriptoperations

CScriptOperations& ScriptOperations() {
    return gamescriptoperations::g_pInstalled ? *gamescriptoperations::g_pInstalled
                                              : gamescriptoperations::g_gameOperations;
}

void SetScriptOperations(CScriptOperations* operations) { gamescriptoperations::g_pInstalled = operations; }

// ---- Loading and sound ----

int32_t CGameScriptOperations::SoundGetId(const char* name) {
    return g_pSoundManager && name ? static_cast<int32_t>(g_pSoundManager->GetSampleId(name, 0, 1)) : 0;
}
int32_t CGameScriptOperations::SoundGetIdAny(const char* name) {
    return g_pSoundManager && name ? static_cast<int32_t>(g_pSoundManager->GetSampleId(name, 0xffff, 0)) : 0;
}
int32_t CGameScriptOperations::SoundPlaySample(int32_t sampleId) {
    return g_pSoundManager ? static_cast<int32_t>(g_pSoundManager->PlaySample3D(static_cast<uint32_t>(sampleId), nullptr, 1000.0f, 0)) : 0;
}
uint32_t CGameScriptOperations::SoundStartSampleEmitter(int32_t sampleId) {
    return g_pSoundManager ? g_pSoundManager->StartSampleEmitter(static_cast<uint32_t>(sampleId), nullptr, 400.0f, 1.0f) : 0;
}
void CGameScriptOperations::SoundReleaseEmitter2(uint32_t emitter) {
    // A stale handle (a timer restored from a save, an emitter already gone) is ignored.
    if (g_pSoundManager && g_pSoundManager->FindEmitter(emitter) != nullptr) g_pSoundManager->ReleaseEmitter(&emitter);
}
void CGameScriptOperations::SoundPlayMusicSampleA(int32_t sampleId) {
    if (g_pSoundManager) g_pSoundManager->PlayMusicSample(static_cast<uint32_t>(sampleId));
}
void CGameScriptOperations::SoundPlayMusicSampleB(int32_t sampleId) {
    if (g_pSoundManager) g_pSoundManager->PlayMusicSampleLooped(static_cast<uint32_t>(sampleId));
}
void CGameScriptOperations::SoundStopMusic() {
    if (g_pSoundManager) g_pSoundManager->StopMusic();
}
CAnim* CGameScriptOperations::AnimLoad(const char* file) {
    return g_pAnimManager && file && file[0] ? g_pAnimManager->AddAnimation(file) : nullptr;
}
CTmKeyAnim* CGameScriptOperations::KeyAnimLoad(const char* file) {
    return g_pTmKeyAnimManager && file && file[0] ? g_pTmKeyAnimManager->LoadAnim(file) : nullptr;
}

// ---- Speech (stand-ins until units exist) ----

int32_t CGameScriptOperations::UnitSay(int32_t unit, int32_t soundId, CSoundBank*, float range, CTmKeyAnim*) {
    gamescriptoperations::StandInRow("UnitSay", 60, "%d %d %g", unit, soundId, range);
    return 0;
}
int32_t CGameScriptOperations::UnitSayFlat(int32_t unit, int32_t soundId, CSoundBank*, CTmKeyAnim*) {
    gamescriptoperations::StandInRow("UnitSayFlat", 61, "%d %d", unit, soundId);
    return 0;
}
int32_t CGameScriptOperations::UnitSpeak(int32_t unit, int32_t soundId, CSoundBank*, float range, CTmKeyAnim*) {
    gamescriptoperations::StandInRow("UnitSpeak", 72, "%d %d %g", unit, soundId, range);
    return 0;
}
int32_t CGameScriptOperations::UnitSpeakFlat(int32_t unit, int32_t soundId, CSoundBank*, CTmKeyAnim*) {
    gamescriptoperations::StandInRow("UnitSpeakFlat", 73, "%d %d", unit, soundId);
    return 0;
}

// ---- Sky, clock, fog, world ----

void CGameScriptOperations::SkySetTimeOfDay(float hours) { GameLinks().SetTimeOfDay(hours); }
void CGameScriptOperations::SkySetTimeRate(float rate) { GameLinks().SetTimeRate(rate); }
void CGameScriptOperations::ClockSetTimeScale(float scale) {
    if (g_pGameClock) g_pGameClock->SetTimeScale(scale);
}
void CGameScriptOperations::EnvFadeFogA(int32_t distance, float duration) {
    gamescriptoperations::StandInRow("EnvFadeFogA", 88, "%d %g", distance, duration);
}
void CGameScriptOperations::EnvFadeFogB(int32_t distance, float duration) {
    gamescriptoperations::StandInRow("EnvFadeFogB", 89, "%d %g", distance, duration);
}
void CGameScriptOperations::RegionAddEffect(int32_t region, int32_t ms, int32_t count, int32_t kind) {
    gamescriptoperations::StandInRow("RegionAddEffect", 169, "%d %d %d %d", region, ms, count, kind);
}
void CGameScriptOperations::SetEffectParams(float red, float green, float blue, float alpha) {
    g_scriptGameWords.effectParams[0] = red;
    g_scriptGameWords.effectParams[1] = green;
    g_scriptGameWords.effectParams[2] = blue;
    g_scriptGameWords.effectParams[3] = alpha;
}
void CGameScriptOperations::BlastAtWaypoint(int32_t waypoint, float radius, float damage, int32_t kind) {
    gamescriptoperations::StandInRow("BlastAtWaypoint", 175, "%d %g %g %d", waypoint, radius, damage, kind);
}
void CGameScriptOperations::EnvInstanceEnable(CEnvInstance* instance) {
    if (instance) instance->Enable();
}
void CGameScriptOperations::EnvInstanceDisable(CEnvInstance* instance) {
    if (instance) instance->Disable();
}
void CGameScriptOperations::LightSwitchOn(int32_t light) {
    if (CLights* lights = gamescriptoperations::Lights()) lights->SetSwitchedOn(light, 1);
}
void CGameScriptOperations::LightSwitchOff(int32_t light) {
    if (CLights* lights = gamescriptoperations::Lights()) lights->SetSwitchedOn(light, 0);
}
void CGameScriptOperations::EmitterRestart(int32_t emitterIndex) {
    gamescriptoperations::StandInRow("EmitterRestart", 192, "%d", emitterIndex);
}

// ---- Cameras, screen and player view ----

void CGameScriptOperations::CameraStartShake(float amplitude, float delay, float duration, int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->StartShake(amplitude, delay, duration, camera);
}
void CGameScriptOperations::CameraResetAll() {
    if (g_pCameraManager) g_pCameraManager->ResetAll();
}
void CGameScriptOperations::CameraReset(int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->ResetCamera(camera);
}
void CGameScriptOperations::CameraSetActive(int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->SetActiveCamera(0, camera);
    g_scriptGameWords.cameraOverride = 0;
}
void CGameScriptOperations::OverlaySpriteAdd(int32_t sprite, const float rectangle[4], float seconds) {
    ::OverlaySpriteAdd(sprite, rectangle, seconds);
}
void CGameScriptOperations::UnitCameraEffect(int32_t unit, float strength, float camera) {
    gamescriptoperations::StandInRow("UnitCameraEffect", 510, "%d %g %g", unit, strength, camera);
}
void CGameScriptOperations::PlayerSetControl(int32_t on) {
    gamescriptoperations::StandInRow("PlayerSetControl", 556, "%d", on);
}
void CGameScriptOperations::PlayerSetUnit(int32_t unit) {
    gamescriptoperations::StandInRow("PlayerSetUnit", 559, "%d", unit);
}
// The screen's noise switch is its letterbox (the movie rows that call these are the letterbox
// events).
void CGameScriptOperations::ScreenNoiseOn() {
    if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(1);
}
void CGameScriptOperations::ScreenNoiseOff() {
    if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(0);
}
void CGameScriptOperations::ScreenFlash(float ms, int32_t red, int32_t green, int32_t blue) {
    if (g_pScreenEffects) g_pScreenEffects->Flash(WholeMilliseconds(ms), red, green, blue);
}
void CGameScriptOperations::ScreenFadeIn(float ms, int32_t red, int32_t green, int32_t blue) {
    if (g_pScreenEffects) g_pScreenEffects->FadeIn(WholeMilliseconds(ms), red, green, blue);
}
void CGameScriptOperations::ScreenFadeOut(float ms, int32_t red, int32_t green, int32_t blue) {
    if (g_pScreenEffects) g_pScreenEffects->FadeOut(WholeMilliseconds(ms), red, green, blue);
}
void CGameScriptOperations::PlayerAttachToUnit(int32_t unit) {
    gamescriptoperations::StandInRow("PlayerAttachToUnit", 597, "%d", unit);
}
void CGameScriptOperations::PlayerDetachFromUnit(int32_t unit) {
    gamescriptoperations::StandInRow("PlayerDetachFromUnit", 598, "%d", unit);
}
void CGameScriptOperations::CameraPlayPlayerPath(float path) {
    gamescriptoperations::StandInRow("CameraPlayPlayerPath", 602, "%g", path);
}

// ---- Objects, soldiers, units: stand-ins until the objects exist ----

void CGameScriptOperations::DoorMove(int32_t door, float amount) {
    gamescriptoperations::StandInRow("DoorMove", 119, "%d %g", door, amount);
}
void CGameScriptOperations::HLOPlayModelAnim(int32_t hlo, CAnim*, int32_t frame) {
    gamescriptoperations::StandInRow("HLOPlayModelAnim", 132, "%d %d", hlo, frame);
}
void CGameScriptOperations::HLOEnableModel(int32_t hlo) { gamescriptoperations::StandInRow("HLOEnableModel", 170, "%d", hlo); }
void CGameScriptOperations::HLODisableModel(int32_t hlo) { gamescriptoperations::StandInRow("HLODisableModel", 171, "%d", hlo); }
void CGameScriptOperations::UnitAimAtWaypoint(int32_t hlo, int32_t waypoint, int32_t ms) {
    gamescriptoperations::StandInRow("UnitAimAtWaypoint", 199, "%d %d %d", hlo, waypoint, ms);
}
void CGameScriptOperations::FeatureDynamicsUnfreeze(int32_t hlo) {
    gamescriptoperations::StandInRow("FeatureDynamicsUnfreeze", 205, "%d", hlo);
}
void CGameScriptOperations::HLOActivate(int32_t hlo) { gamescriptoperations::StandInRow("HLOActivate", 283, "%d", hlo); }
void CGameScriptOperations::HLODeactivate(int32_t hlo) { gamescriptoperations::StandInRow("HLODeactivate", 284, "%d", hlo); }
void CGameScriptOperations::UnitKill(int32_t hlo) { gamescriptoperations::StandInRow("UnitKill", 293, "%d", hlo); }
void CGameScriptOperations::UnitSetWaypoint(int32_t unit, int32_t waypoint) {
    gamescriptoperations::StandInRow("UnitSetWaypoint", 298, "%d %d", unit, waypoint);
}
void CGameScriptOperations::UnitSetWord(int32_t unit, int32_t value) {
    gamescriptoperations::StandInRow("UnitSetWord", 328, "%d %d", unit, value);
}
int32_t CGameScriptOperations::HLOGetType(int32_t hlo) {
    gamescriptoperations::StandInRow("HLOGetType", 329, "%d", hlo);
    return -1;
}
void CGameScriptOperations::UnitTeleportToWaypoint(int32_t unit, int32_t waypoint) {
    gamescriptoperations::StandInRow("UnitTeleportToWaypoint", 331, "%d %d", unit, waypoint);
}
void CGameScriptOperations::UnitSetRotationIfUnit(int32_t unit, int32_t waypoint) {
    gamescriptoperations::StandInRow("UnitSetRotationIfUnit", 333, "%d %d", unit, waypoint);
}
void CGameScriptOperations::UnitEnableDamage(int32_t unit) { gamescriptoperations::StandInRow("UnitEnableDamage", 338, "%d", unit); }
void CGameScriptOperations::UnitDisableDamage(int32_t unit) { gamescriptoperations::StandInRow("UnitDisableDamage", 339, "%d", unit); }
void CGameScriptOperations::UnitSetScriptFlagOn(int32_t unit) { gamescriptoperations::StandInRow("UnitSetScriptFlagOn", 340, "%d", unit); }
void CGameScriptOperations::UnitSetScriptFlagOff(int32_t unit) { gamescriptoperations::StandInRow("UnitSetScriptFlagOff", 341, "%d", unit); }
void CGameScriptOperations::UnitLookAt(int32_t unit, int32_t target) {
    gamescriptoperations::StandInRow("UnitLookAt", 342, "%d %d", unit, target);
}
void CGameScriptOperations::UnitTurnToFace(int32_t unit, float x, float y, float z) {
    gamescriptoperations::StandInRow("UnitTurnToFace", 343, "%d %g %g %g", unit, x, y, z);
}
void CGameScriptOperations::UnitAttack(int32_t unit, int32_t target) {
    gamescriptoperations::StandInRow("UnitAttack", 344, "%d %d", unit, target);
}
void CGameScriptOperations::UnitStartDistracted(int32_t unit, int32_t priority) {
    gamescriptoperations::StandInRow("UnitStartDistracted", 382, "%d %d", unit, priority);
}
void CGameScriptOperations::UnitEndDistracted(int32_t unit) { gamescriptoperations::StandInRow("UnitEndDistracted", 383, "%d", unit); }
void CGameScriptOperations::UnitSetDistractedMode2(int32_t unit) { gamescriptoperations::StandInRow("UnitSetDistractedMode2", 405, "%d", unit); }
void CGameScriptOperations::UnitSetDistractedMode3(int32_t unit) { gamescriptoperations::StandInRow("UnitSetDistractedMode3", 406, "%d", unit); }
void CGameScriptOperations::UnitSetDistractedMode1(int32_t unit) { gamescriptoperations::StandInRow("UnitSetDistractedMode1", 407, "%d", unit); }
void CGameScriptOperations::UnitSetDistractedMode0(int32_t unit) { gamescriptoperations::StandInRow("UnitSetDistractedMode0", 409, "%d", unit); }
void CGameScriptOperations::UnitGoCrawl(int32_t unit) { gamescriptoperations::StandInRow("UnitGoCrawl", 412, "%d", unit); }
void CGameScriptOperations::UnitGoKneel(int32_t unit) { gamescriptoperations::StandInRow("UnitGoKneel", 414, "%d", unit); }
void CGameScriptOperations::UnitTakePose(int32_t unit) { gamescriptoperations::StandInRow("UnitTakePose", 415, "%d", unit); }
void CGameScriptOperations::UnitLeavePose(int32_t unit) { gamescriptoperations::StandInRow("UnitLeavePose", 416, "%d", unit); }
void CGameScriptOperations::UnitSetExperienceLevel(int32_t unit, int32_t level) {
    gamescriptoperations::StandInRow("UnitSetExperienceLevel", 422, "%d %d", unit, level);
}
void CGameScriptOperations::GruntBoardVehicle(int32_t unit, int32_t vehicle) {
    gamescriptoperations::StandInRow("GruntBoardVehicle", 433, "%d %d", unit, vehicle);
}
void CGameScriptOperations::GruntSelectItemByName(int32_t unit, const char* item) {
    gamescriptoperations::StandInRow("GruntSelectItemByName", 441, "%d %s", unit, item ? item : "");
}
void CGameScriptOperations::GruntTakeItem(int32_t unit, const char* item) {
    gamescriptoperations::StandInRow("GruntTakeItem", 442, "%d %s", unit, item ? item : "");
}
void CGameScriptOperations::GruntDropItem(int32_t unit, const char* item) {
    gamescriptoperations::StandInRow("GruntDropItem", 443, "%d %s", unit, item ? item : "");
}
void CGameScriptOperations::GruntMountLadder(int32_t unit) { gamescriptoperations::StandInRow("GruntMountLadder", 447, "%d", unit); }
void CGameScriptOperations::UnitActionIfReady(int32_t unit) { gamescriptoperations::StandInRow("UnitActionIfReady", 448, "%d", unit); }
int32_t CGameScriptOperations::UnitQueryA(int32_t unit) {
    gamescriptoperations::StandInRow("UnitQueryA", 449, "%d", unit);
    return 0;
}
int32_t CGameScriptOperations::UnitQueryB(int32_t unit) {
    gamescriptoperations::StandInRow("UnitQueryB", 450, "%d", unit);
    return 0;
}
void CGameScriptOperations::GruntPutAwayItem(int32_t unit) { gamescriptoperations::StandInRow("GruntPutAwayItem", 451, "%d", unit); }
void CGameScriptOperations::UnitAttackFor(int32_t unit, int32_t target, int32_t mode) {
    gamescriptoperations::StandInRow("UnitAttackFor", 462, "%d %d %d", unit, target, mode);
}
void CGameScriptOperations::UnitKillWithAction(int32_t unit, int32_t action) {
    gamescriptoperations::StandInRow("UnitKillWithAction", 465, "%d %d", unit, action);
}
void CGameScriptOperations::UnitFaceUnit(int32_t unit, int32_t target, int32_t point) {
    gamescriptoperations::StandInRow("UnitFaceUnit", 466, "%d %d %d", unit, target, point);
}
int32_t CGameScriptOperations::GruntQuery(int32_t unit) {
    gamescriptoperations::StandInRow("GruntQuery", 468, "%d", unit);
    return 0;
}
void CGameScriptOperations::GruntBoardVehicleSeat(int32_t unit, int32_t vehicle, int32_t seat) {
    gamescriptoperations::StandInRow("GruntBoardVehicleSeat", 482, "%d %d %d", unit, vehicle, seat);
}
void CGameScriptOperations::GruntExitVehicle(int32_t unit) { gamescriptoperations::StandInRow("GruntExitVehicle", 484, "%d", unit); }
void CGameScriptOperations::UnitSetPartner(int32_t unit, int32_t other, int32_t value) {
    gamescriptoperations::StandInRow("UnitSetPartner", 501, "%d %d %d", unit, other, value);
}
void CGameScriptOperations::VehicleSetValue(int32_t vehicle, float value) {
    gamescriptoperations::StandInRow("VehicleSetValue", 507, "%d %g", vehicle, value);
}
void CGameScriptOperations::VehicleSetDriving(int32_t vehicle, int32_t on) {
    gamescriptoperations::StandInRow("VehicleSetDriving", 513, "%d %d", vehicle, on);
}
void CGameScriptOperations::UnitPlayCustomAnim(int32_t unit, CAnim* anim) {
    gamescriptoperations::StandInRow("UnitPlayCustomAnim", 579, "%d %s", unit, anim ? "anim" : "0");
}
void CGameScriptOperations::UnitResetCounter(int32_t unit) { gamescriptoperations::StandInRow("UnitResetCounter", 592, "%d", unit); }
void CGameScriptOperations::UnitPlayCustomAnimOnce(int32_t unit, CAnim* anim) {
    gamescriptoperations::StandInRow("UnitPlayCustomAnimOnce", 593, "%d %s", unit, anim ? "anim" : "0");
}
void CGameScriptOperations::UnitEngage(int32_t unit, int32_t target) {
    gamescriptoperations::StandInRow("UnitEngage", 605, "%d %d", unit, target);
}
void CGameScriptOperations::UnitDisengage(int32_t unit) { gamescriptoperations::StandInRow("UnitDisengage", 606, "%d", unit); }
void CGameScriptOperations::GruntSetFaceAnim(int32_t unit, CTmKeyAnim* keyAnim) {
    gamescriptoperations::StandInRow("GruntSetFaceAnim", 666, "%d %s", unit, keyAnim ? "keyanim" : "0");
}

// ---- Movies ----

void CGameScriptOperations::MovieRemoveTimer(CEMovie* movie) {
    if (movie && g_pTimerManager) g_pTimerManager->RemoveTimersByKey(movie->timerKey);
}

// The end of a movie: the movie word, the cameras and the overlays are restored here; the sound,
// HUD and player steps belong to the player subsystem (a stand-in until it lands).
void CGameScriptOperations::MovieEnd(CEMovie* movie, CEMovieScene*) {
    g_scriptGameWords.movieWord = 0;
    g_overlaySpriteList.Clear();
    if (g_pCameraManager) g_pCameraManager->ResetAll();
    gamescriptoperations::StandInRow("MovieEnd", 588, "%s", movie ? movie->name : "");
}

void CGameScriptOperations::MovieEndCallback(CEMovie* movie, CEMovieScene*) {
    CameraSetActive(0);
    CameraResetAll();
    MovieRemoveTimer(movie);
    ScreenNoiseOff();
    g_scriptGameWords.movieWord = 0;
    g_overlaySpriteList.Clear();
    gamescriptoperations::StandInRow("MovieEndCallback", 589, "%s", movie ? movie->name : "");
}
