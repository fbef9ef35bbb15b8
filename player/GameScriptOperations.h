// The game's implementation of the level-script operations: each operation calls its row through
// the game's script-function table (GetGameFuncs), so a movie event and a level module reach the
// same body.
#pragma once

#include "player/ScriptOperations.h"

// The game-wide words these operations set.
struct ScriptGameWords {
    // Of the three words that start at 0 and the movie sets, this is the one with an inline clear:
    // ClearGameMovieWord below writes 0 here.
    int32_t movieWord = 0;          // 1 while a triggered movie runs
    int32_t cameraOverride = 0;     // cleared by CameraSetActive
    int32_t detectionMonitor = 0;   // the detection monitor's flag (the AI flag of the movie events)
    int32_t movieFinishState = 0;   // the animation table's movie-finish movement state
    // Four floats, the same number that SetEffectParams takes. The starting set is three equal
    // components of 0.5 followed by 0.1.
    float effectParams[4] = {0.5f, 0.5f, 0.5f, 0.1f};  // the dust colour
    // This integer word starts at 1 while the others start at 0, so zeroing the whole struct does
    // not bring back the starting state: the soldier's item handling would then wait.
    int32_t playerActionSwitch = 1; // 0 while a movie runs: the soldier's item handling waits
};
// Only a declaration: one source file has to define the object. The inline ClearGameMovieWord
// below writes to it, so code that uses that function needs the definition when it links.
extern ScriptGameWords g_scriptGameWords;

// The class declares no data of its own, and its inline body works on the global
// g_scriptGameWords, so two objects of it would share that state. Each operation is marked
// override, so a signature changed in the base class stops the build here instead of leaving an
// unrelated function behind.
class CGameScriptOperations : public CScriptOperations {
public:
    int32_t SoundGetId(const char* name) override;
    int32_t SoundGetIdAny(const char* name) override;
    int32_t SoundPlaySample(int32_t sampleId) override;
    // The result is an emitter, not the sample id that went in, and it is what
    // SoundReleaseEmitter2 takes. Ids are signed and emitters unsigned, but the two convert
    // silently, so the compiler does not catch one passed for the other.
    uint32_t SoundStartSampleEmitter(int32_t sampleId) override;
    void SoundReleaseEmitter2(uint32_t emitter) override;
    void SoundPlayMusicSampleA(int32_t sampleId) override;
    void SoundPlayMusicSampleB(int32_t sampleId) override;
    void SoundStopMusic() override;
    // The result has the type that HLOPlayModelAnim, UnitPlayCustomAnim and UnitPlayCustomAnimOnce
    // take. KeyAnimLoad returns the other animation type, which the say and speak operations and
    // GruntSetFaceAnim take as a face; the two pointers do not mix.
    CAnim* AnimLoad(const char* file) override;
    CTmKeyAnim* KeyAnimLoad(const char* file) override;

    int32_t UnitSay(int32_t unit, int32_t soundId, CSoundBank* bank, float range, CTmKeyAnim* face) override;
    int32_t UnitSayFlat(int32_t unit, int32_t soundId, CSoundBank* bank, CTmKeyAnim* face) override;
    int32_t UnitSpeak(int32_t unit, int32_t soundId, CSoundBank* bank, float range, CTmKeyAnim* face) override;
    int32_t UnitSpeakFlat(int32_t unit, int32_t soundId, CSoundBank* bank, CTmKeyAnim* face) override;

    void SkySetTimeOfDay(float hours) override;
    void SkySetTimeRate(float rate) override;
    void ClockSetTimeScale(float scale) override;
    // The distance is a whole number while the duration is a float, so a distance of 12.5 arrives
    // as 12.
    void EnvFadeFogA(int32_t distance, float duration) override;
    void EnvFadeFogB(int32_t distance, float duration) override;
    void RegionAddEffect(int32_t region, int32_t ms, int32_t count, int32_t kind) override;
    void SetEffectParams(float red, float green, float blue, float alpha) override;
    void BlastAtWaypoint(int32_t waypoint, float radius, float damage, int32_t kind) override;
    void EnvInstanceEnable(CEnvInstance* instance) override;
    void EnvInstanceDisable(CEnvInstance* instance) override;
    void LightSwitchOn(int32_t light) override;
    void LightSwitchOff(int32_t light) override;
    void EmitterRestart(int32_t emitterIndex) override;
    void ScriptNop112() override;
    void ScriptNop113() override;
    void ScriptNop594() override;
    void ScriptNop595() override;

    void CameraStartShake(float amplitude, float delay, float duration, int32_t camera) override;
    void CameraResetAll() override;
    void CameraReset(int32_t camera) override;
    void CameraSetActive(int32_t camera) override;
    // The [4] is not enforced, because an array parameter is a plain pointer to the compiler; the
    // caller must see to it that four floats are there. The time is in seconds, unlike the flash
    // and the fades: two seconds is 2.0 here and 2000 there.
    void OverlaySpriteAdd(int32_t sprite, const float rectangle[4], float seconds) override;
    // The camera is a float here, while CameraReset and CameraSetActive take an int32_t; an
    // integer passed here converts without a message.
    void UnitCameraEffect(int32_t unit, float strength, float camera) override;
    void PlayerSetControl(int32_t on) override;
    void PlayerSetUnit(int32_t unit) override;
    void ScreenNoiseOn() override;
    void ScreenNoiseOff() override;
    // The colour parts are integers, unlike the floats of SetEffectParams, so a part given as 0.5
    // would arrive as 0.
    void ScreenFlash(float ms, int32_t red, int32_t green, int32_t blue) override;
    void ScreenFadeIn(float ms, int32_t red, int32_t green, int32_t blue) override;
    void ScreenFadeOut(float ms, int32_t red, int32_t green, int32_t blue) override;
    void PlayerAttachToUnit(int32_t unit) override;
    void PlayerDetachFromUnit(int32_t unit) override;
    void CameraPlayPlayerPath(float path) override;

    void DoorMove(int32_t door, float amount) override;
    void HLOPlayModelAnim(int32_t hlo, CAnim* anim, int32_t frame) override;
    void HLOEnableModel(int32_t hlo) override;
    void HLODisableModel(int32_t hlo) override;
    // Object, waypoint and time are plain int32_t values, so swapped arguments still compile. The
    // order is the acting object, then the waypoint, then the milliseconds.
    void UnitAimAtWaypoint(int32_t hlo, int32_t waypoint, int32_t ms) override;
    void FeatureDynamicsUnfreeze(int32_t hlo) override;
    void HLOActivate(int32_t hlo) override;
    void HLODeactivate(int32_t hlo) override;
    void UnitKill(int32_t hlo) override;
    void UnitSetWaypoint(int32_t unit, int32_t waypoint) override;
    void UnitSetWord(int32_t unit, int32_t value) override;
    int32_t HLOGetType(int32_t hlo) override;
    void UnitTeleportToWaypoint(int32_t unit, int32_t waypoint) override;
    void UnitSetRotationIfUnit(int32_t unit, int32_t waypoint) override;
    void UnitEnableDamage(int32_t unit) override;
    void UnitDisableDamage(int32_t unit) override;
    void UnitSetScriptFlagOn(int32_t unit) override;
    void UnitSetScriptFlagOff(int32_t unit) override;
    void UnitLookAt(int32_t unit, int32_t target) override;
    void UnitTurnToFace(int32_t unit, float x, float y, float z) override;
    void UnitAttack(int32_t unit, int32_t target) override;
    void UnitStartDistracted(int32_t unit, int32_t priority) override;
    void UnitEndDistracted(int32_t unit) override;
    // The mode is the number in the name, not the place in this list, which runs 2, 3, 1, 0.
    // Overriding functions take their virtual slots from the base class, so the order here does
    // not affect which one is called.
    void UnitSetDistractedMode2(int32_t unit) override;
    void UnitSetDistractedMode3(int32_t unit) override;
    void UnitSetDistractedMode1(int32_t unit) override;
    void UnitSetDistractedMode0(int32_t unit) override;
    void UnitGoCrawl(int32_t unit) override;
    void UnitGoKneel(int32_t unit) override;
    void UnitTakePose(int32_t unit) override;
    void UnitLeavePose(int32_t unit) override;
    void UnitSetExperienceLevel(int32_t unit, int32_t level) override;
    void GruntBoardVehicle(int32_t unit, int32_t vehicle) override;
    void GruntSelectItemByName(int32_t unit, const char* item) override;
    void GruntTakeItem(int32_t unit, const char* item) override;
    void GruntDropItem(int32_t unit, const char* item) override;
    void GruntMountLadder(int32_t unit) override;
    void UnitActionIfReady(int32_t unit) override;
    int32_t UnitQueryA(int32_t unit) override;
    int32_t UnitQueryB(int32_t unit) override;
    void GruntPutAwayItem(int32_t unit) override;
    // Neither this nor its clearing counterpart takes a unit, so the flag cannot be set for one
    // unit alone.
    void DetectionMonitorSetFlag() override;
    void DetectionMonitorClearFlag() override;
    void UnitAttackFor(int32_t unit, int32_t target, int32_t mode) override;
    void UnitKillWithAction(int32_t unit, int32_t action) override;
    void UnitFaceUnit(int32_t unit, int32_t target, int32_t point) override;
    int32_t GruntQuery(int32_t unit) override;
    void GruntBoardVehicleSeat(int32_t unit, int32_t vehicle, int32_t seat) override;
    void GruntExitVehicle(int32_t unit) override;
    void UnitSetPartner(int32_t unit, int32_t other, int32_t value) override;
    void VehicleSetValue(int32_t vehicle, float value) override;
    void VehicleSetDriving(int32_t vehicle, int32_t on) override;
    void UnitPlayCustomAnim(int32_t unit, CAnim* anim) override;
    void UnitResetCounter(int32_t unit) override;
    void UnitPlayCustomAnimOnce(int32_t unit, CAnim* anim) override;
    void UnitEngage(int32_t unit, int32_t target) override;
    void UnitDisengage(int32_t unit) override;
    void GruntSetFaceAnim(int32_t unit, CTmKeyAnim* keyAnim) override;

    void SetMovieSystemFlag() override;
    void SetMovieSystemFlagB() override;
    void AnimTableSetValue(int32_t value) override;
    void MovieRemoveTimer(CEMovie* movie) override;
    void MovieEnd(CEMovie* movie, CEMovieScene* scene) override;
    void MovieEndCallback(CEMovie* movie, CEMovieScene* scene) override;
    // Clears this one word and nothing else: cameraOverride, movieFinishState and
    // playerActionSwitch keep their values, so a caller that wants the item handling back must see
    // to that separately.
    void ClearGameMovieWord() override { g_scriptGameWords.movieWord = 0; }
};
