// The level-script operations that the game's movie events and movie callbacks call: one virtual
// operation per row of the script-function table, named and typed as the table gives them (HLO
// ids, waypoints, cameras, lights, regions and emitters are indices, -1 for none; durations in
// milliseconds unless named otherwise). The game's implementation is CGameScriptOperations;
// tests and the movie tool install a recording one (CRecordingScriptOperations) through
// SetScriptOperations. The game's operations call the rows of the level modules' script-function
// table (player/script), so both reach one body per row.
#pragma once

#include <cstdint>

// Callers reach level-script behaviour through one abstract class: they take the object that
// ScriptOperations() returns and call it virtually, so the code that triggers an operation needs
// no knowledge of who carries it out. SetScriptOperations changes which object later calls get.
// Arguments are plain numbers, names and raw pointers, and most operations return nothing, so a
// caller usually gets no word of failure. Each operation but the destructor is pure virtual, so
// adding one leaves an implementing class abstract until it defines it too.
class CAnim;
class CEMovie;
class CEMovieScene;
class CEnvInstance;
class CSoundBank;
class CTmKeyAnim;

// Holds no data, so an implementation keeps its own state. The number behind a declaration is its
// table row; the order here is by subject and not strictly by row: ScriptNop112 stands after row
// 192, and row 582 after row 603.
class CScriptOperations {
public:
    // Virtual so that an implementation can be destroyed through this type. Installing an object
    // does not hand over ownership; whoever installed it keeps it alive.
    virtual ~CScriptOperations() = default;

    // ---- Loading and sound (rows 3, 4, 47-52, 577, 664) ----
    virtual int32_t SoundGetId(const char* name) = 0;                        // 3
    // Same signature as SoundGetId but a row of its own, so mixing the two up compiles without
    // complaint.
    virtual int32_t SoundGetIdAny(const char* name) = 0;                     // 4
    virtual int32_t SoundPlaySample(int32_t sampleId) = 0;                   // 47
    // The unsigned result has the type that SoundReleaseEmitter2 takes, so a caller that wants to
    // end the emitter has to keep it. EmitterRestart takes a signed emitter index instead, which
    // is a different kind of number.
    virtual uint32_t SoundStartSampleEmitter(int32_t sampleId) = 0;          // 48
    virtual void SoundReleaseEmitter2(uint32_t emitter) = 0;                 // 49
    virtual void SoundPlayMusicSampleA(int32_t sampleId) = 0;                // 50
    virtual void SoundPlayMusicSampleB(int32_t sampleId) = 0;                // 51
    // Takes no argument, so a caller cannot say whether sample A or sample B is meant.
    virtual void SoundStopMusic() = 0;                                       // 52
    virtual CAnim* AnimLoad(const char* file) = 0;                           // 577
    // A different type from AnimLoad's result: CTmKeyAnim goes to the face parameters of the
    // speech operations and to GruntSetFaceAnim, CAnim to the model and custom animation ones. No
    // operation here gives either of them back.
    virtual CTmKeyAnim* KeyAnimLoad(const char* file) = 0;                   // 664

    // ---- Speech (rows 60, 61, 72, 73) ----
    virtual int32_t UnitSay(int32_t unit, int32_t soundId, CSoundBank* bank, float range, CTmKeyAnim* face) = 0;
    // The two Flat forms lack the range parameter of their partners; sound, bank and face are
    // passed alike in all four.
    virtual int32_t UnitSayFlat(int32_t unit, int32_t soundId, CSoundBank* bank, CTmKeyAnim* face) = 0;
    virtual int32_t UnitSpeak(int32_t unit, int32_t soundId, CSoundBank* bank, float range, CTmKeyAnim* face) = 0;
    virtual int32_t UnitSpeakFlat(int32_t unit, int32_t soundId, CSoundBank* bank, CTmKeyAnim* face) = 0;

    // ---- Sky, clock, fog, world (rows 77-79, 88, 89, 169, 174, 175, 179, 180, 182, 183, 192) ----
    virtual void SkySetTimeOfDay(float hours) = 0;                            // 77
    virtual void SkySetTimeRate(float rate) = 0;                              // 78
    virtual void ClockSetTimeScale(float scale) = 0;                          // 79
    // The duration is a float but still in milliseconds, as its name gives no other unit; the
    // distance is a whole number.
    virtual void EnvFadeFogA(int32_t distance, float duration) = 0;           // 88
    virtual void EnvFadeFogB(int32_t distance, float duration) = 0;           // 89
    virtual void RegionAddEffect(int32_t region, int32_t ms, int32_t count, int32_t kind) = 0;  // 169
    // Colour channels are floats here and whole numbers in ScreenFlash and the fades. The compiler
    // converts between them silently, so a fraction such as 0.5 passed to a fade arrives as 0.
    virtual void SetEffectParams(float red, float green, float blue, float alpha) = 0;        // 174
    virtual void BlastAtWaypoint(int32_t waypoint, float radius, float damage, int32_t kind) = 0;  // 175
    // Takes the instance itself where the light and emitter operations take an index, so the
    // caller must already hold a pointer that is still alive.
    virtual void EnvInstanceEnable(CEnvInstance* instance) = 0;               // 179
    virtual void EnvInstanceDisable(CEnvInstance* instance) = 0;              // 180
    virtual void LightSwitchOn(int32_t light) = 0;                            // 182
    virtual void LightSwitchOff(int32_t light) = 0;                           // 183
    virtual void EmitterRestart(int32_t emitterIndex) = 0;                    // 192
    // The Nop rows carry no data, yet a call still reaches the installed object, so a recording
    // implementation can note that it happened.
    virtual void ScriptNop112() = 0;                                          // 112
    virtual void ScriptNop113() = 0;                                          // 113
    virtual void ScriptNop594() = 0;                                          // 594
    virtual void ScriptNop595() = 0;                                          // 595

    // ---- Cameras, screen and player view ----
    virtual void CameraStartShake(float amplitude, float delay, float duration, int32_t camera) = 0;  // 100
    virtual void CameraResetAll() = 0;                                        // 106
    virtual void CameraReset(int32_t camera) = 0;                             // 107
    virtual void CameraSetActive(int32_t camera) = 0;                         // 108
    // The array parameter is a plain pointer to the compiler, which does not check its length: the
    // caller must supply four readable floats. The time is in seconds, unlike the screen
    // operations below: two and a half seconds is 2.5 here and 2500 there.
    virtual void OverlaySpriteAdd(int32_t sprite, const float rectangle[4], float seconds) = 0;  // 245
    // The camera comes as a float, unlike the int32_t index of CameraReset and CameraSetActive;
    // small whole indices convert to float and back without loss.
    virtual void UnitCameraEffect(int32_t unit, float strength, float camera) = 0;  // 510
    virtual void PlayerSetControl(int32_t on) = 0;                            // 556
    virtual void PlayerSetUnit(int32_t unit) = 0;                             // 559
    virtual void ScreenNoiseOn() = 0;                                         // 571
    virtual void ScreenNoiseOff() = 0;                                        // 572
    virtual void ScreenFlash(float ms, int32_t red, int32_t green, int32_t blue) = 0;    // 573
    virtual void ScreenFadeIn(float ms, int32_t red, int32_t green, int32_t blue) = 0;   // 574
    virtual void ScreenFadeOut(float ms, int32_t red, int32_t green, int32_t blue) = 0;  // 575
    virtual void PlayerAttachToUnit(int32_t unit) = 0;                        // 597
    // The unit is named again on detaching, so the caller has to remember which one it attached
    // to.
    virtual void PlayerDetachFromUnit(int32_t unit) = 0;                      // 598
    virtual void CameraPlayPlayerPath(float path) = 0;                        // 602

    // ---- Objects, soldiers, units ----
    virtual void DoorMove(int32_t door, float amount) = 0;                    // 119
    virtual void HLOPlayModelAnim(int32_t hlo, CAnim* anim, int32_t frame) = 0;  // 132
    // Model enabling and HLOActivate are separate pairs of rows, so what one pair switched has to
    // be switched back through the same pair.
    virtual void HLOEnableModel(int32_t hlo) = 0;                             // 170
    virtual void HLODisableModel(int32_t hlo) = 0;                            // 171
    virtual void UnitAimAtWaypoint(int32_t hlo, int32_t waypoint, int32_t ms) = 0;  // 199
    virtual void FeatureDynamicsUnfreeze(int32_t hlo) = 0;                    // 205
    virtual void HLOActivate(int32_t hlo) = 0;                                // 283
    virtual void HLODeactivate(int32_t hlo) = 0;                              // 284
    virtual void UnitKill(int32_t hlo) = 0;                                   // 293
    virtual void UnitSetWaypoint(int32_t unit, int32_t waypoint) = 0;         // 298
    virtual void UnitSetWord(int32_t unit, int32_t value) = 0;                // 328
    virtual int32_t HLOGetType(int32_t hlo) = 0;                              // 329
    virtual void UnitTeleportToWaypoint(int32_t unit, int32_t waypoint) = 0;  // 331
    // The rotation is given by a waypoint index, not by angles.
    virtual void UnitSetRotationIfUnit(int32_t unit, int32_t waypoint) = 0;   // 333
    virtual void UnitEnableDamage(int32_t unit) = 0;                          // 338
    virtual void UnitDisableDamage(int32_t unit) = 0;                         // 339
    virtual void UnitSetScriptFlagOn(int32_t unit) = 0;                       // 340
    virtual void UnitSetScriptFlagOff(int32_t unit) = 0;                      // 341
    virtual void UnitLookAt(int32_t unit, int32_t target) = 0;                // 342
    // Takes a point in the world, where UnitLookAt and UnitFaceUnit take the index of a target.
    virtual void UnitTurnToFace(int32_t unit, float x, float y, float z) = 0;  // 343
    virtual void UnitAttack(int32_t unit, int32_t target) = 0;                // 344
    virtual void UnitStartDistracted(int32_t unit, int32_t priority) = 0;     // 382
    virtual void UnitEndDistracted(int32_t unit) = 0;                         // 383
    // Each distracted mode has a row of its own, declared in row order: 405 is mode 2, 406 is mode
    // 3, 407 is mode 1 and 409 is mode 0. A row therefore cannot be computed from a mode number.
    virtual void UnitSetDistractedMode2(int32_t unit) = 0;                    // 405
    virtual void UnitSetDistractedMode3(int32_t unit) = 0;                    // 406
    virtual void UnitSetDistractedMode1(int32_t unit) = 0;                    // 407
    virtual void UnitSetDistractedMode0(int32_t unit) = 0;                    // 409
    virtual void UnitGoCrawl(int32_t unit) = 0;                               // 412
    virtual void UnitGoKneel(int32_t unit) = 0;                               // 414
    virtual void UnitTakePose(int32_t unit) = 0;                              // 415
    virtual void UnitLeavePose(int32_t unit) = 0;                             // 416
    virtual void UnitSetExperienceLevel(int32_t unit, int32_t level) = 0;     // 422
    virtual void GruntBoardVehicle(int32_t unit, int32_t vehicle) = 0;        // 433
    virtual void GruntSelectItemByName(int32_t unit, const char* item) = 0;   // 441
    // Items are passed by name in the select, take and drop operations; GruntPutAwayItem names
    // none.
    virtual void GruntTakeItem(int32_t unit, const char* item) = 0;           // 442
    virtual void GruntDropItem(int32_t unit, const char* item) = 0;           // 443
    virtual void GruntMountLadder(int32_t unit) = 0;                          // 447
    virtual void UnitActionIfReady(int32_t unit) = 0;                         // 448
    virtual int32_t UnitQueryA(int32_t unit) = 0;                             // 449
    virtual int32_t UnitQueryB(int32_t unit) = 0;                             // 450
    virtual void GruntPutAwayItem(int32_t unit) = 0;                          // 451
    virtual void DetectionMonitorSetFlag() = 0;                               // 453
    virtual void DetectionMonitorClearFlag() = 0;                             // 454
    virtual void UnitAttackFor(int32_t unit, int32_t target, int32_t mode) = 0;  // 462
    virtual void UnitKillWithAction(int32_t unit, int32_t action) = 0;        // 465
    virtual void UnitFaceUnit(int32_t unit, int32_t target, int32_t point) = 0;  // 466
    virtual int32_t GruntQuery(int32_t unit) = 0;                             // 468
    virtual void GruntBoardVehicleSeat(int32_t unit, int32_t vehicle, int32_t seat) = 0;  // 482
    virtual void GruntExitVehicle(int32_t unit) = 0;                          // 484
    virtual void UnitSetPartner(int32_t unit, int32_t other, int32_t value) = 0;  // 501
    virtual void VehicleSetValue(int32_t vehicle, float value) = 0;           // 507
    virtual void VehicleSetDriving(int32_t vehicle, int32_t on) = 0;          // 513
    virtual void UnitPlayCustomAnim(int32_t unit, CAnim* anim) = 0;           // 579
    virtual void UnitResetCounter(int32_t unit) = 0;                          // 592
    // Has the same signature as UnitPlayCustomAnim, so the compiler does not notice if one is
    // called for the other.
    virtual void UnitPlayCustomAnimOnce(int32_t unit, CAnim* anim) = 0;       // 593
    virtual void UnitEngage(int32_t unit, int32_t target) = 0;                // 605
    virtual void UnitDisengage(int32_t unit) = 0;                             // 606
    virtual void GruntSetFaceAnim(int32_t unit, CTmKeyAnim* keyAnim) = 0;     // 666

    // ---- Game-wide words and movies ----
    virtual void SetMovieSystemFlag() = 0;                                    // 560
    virtual void SetMovieSystemFlagB() = 0;                                   // 561
    virtual void AnimTableSetValue(int32_t value) = 0;                        // 603
    // Movies and scenes are passed as pointers, not indices, so they must still exist when the
    // call is made.
    virtual void MovieRemoveTimer(CEMovie* movie) = 0;                        // 582
    virtual void MovieEnd(CEMovie* movie, CEMovieScene* scene) = 0;           // 588
    // Shares its signature with MovieEnd but is a separate row; only the name tells them apart at
    // the call.
    virtual void MovieEndCallback(CEMovie* movie, CEMovieScene* scene) = 0;   // 589
    // Clears the game's movie word (the word that TriggerEMovie sets).
    virtual void ClearGameMovieWord() = 0;
};

// The installed operations: the game's own unless a test or tool installed others.
CScriptOperations& ScriptOperations();
// Installs operations that outlive their use; null goes back to the game's.
void SetScriptOperations(CScriptOperations* operations);
