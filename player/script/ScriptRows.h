// The bodies of the script rows that are built, one source per family of rows in player/script/,
// each with its row's exact prototype from the contract header. The game's table binds them
// (player/script/GameFuncs.cpp); the script operations of the movie events reach them through
// that table, so a movie and a level run the same code.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

namespace script {

// A time in milliseconds a level passes as a float: whole milliseconds, 0 for none, a negative
// time or one that is not a number.
uint32_t Milliseconds(float ms);

// ---- Sound (SoundRows.cpp) ----
uint32_t SoundGetId(const char* name);                  // 3
uint32_t SoundGetIdAny(const char* name);               // 4
int32_t SoundPlaySample(uint32_t sampleId);             // 47
uint32_t SoundStartSampleEmitter(uint32_t sampleId);    // 48
void SoundReleaseEmitter2(uint32_t* emitter);           // 49
void SoundPlayMusicSampleA(uint32_t sampleId);          // 50
void SoundPlayMusicSampleB(uint32_t sampleId);          // 51
void SoundStopMusic();                                  // 52, 53

// ---- Clock, sky and the rows that do nothing (ClockRows.cpp) ----
void ScriptNop();                                       // 74, 85-87, 112, 113
void ScriptNopAny(...);                                 // 500, 532, 581, 594, 595
int32_t ScriptReturnZero();                             // 75, 580
void SkySetTimeOfDay(float hours);                      // 77
void SkySetTimeRate(float rate);                        // 78
void ClockSetTimeScale(float scale);                    // 79, 97

// ---- Cameras (CameraRows.cpp) ----
void CameraStartShake(float amplitude, float hold, float decay, int32_t camera);  // 100
void CameraResetAll();                                  // 106
void CameraReset(int32_t camera);                       // 107
void CameraSetActive(int32_t camera);                   // 108
OwTimerItem* TimerAdd(OwTimerCallback callback, float delay);  // 111

// ---- Screen and debug text (ScreenRows.cpp) ----
void MovieAddScreenRect(int32_t id, const float* rectangle, float value);  // 245
void AppendDebugText(const char* format, ...);          // 253

// ---- World effects (WorldRows.cpp) ----
void SetEffectParams(float red, float green, float blue, float alpha);  // 174
int32_t EnvInstanceEnable(OwEnvInstance* instance);     // 179
const char* EnvInstanceDisable(OwEnvInstance* instance);  // 180
void LightSwitchOn(int32_t light);                      // 182
void LightSwitchOff(int32_t light);                     // 183

// ---- Detection monitor (UnitTargetRows.cpp) ----
void DetectionMonitorSetFlag();                         // 453
void DetectionMonitorClearFlag();                       // 454

// ---- Screen effects of the local player's family (PlayerRows.cpp) ----
int32_t ScreenNoiseOn();                                // 571
int32_t ScreenNoiseOff();                               // 572
int32_t ScreenFlash(float duration, int32_t red, int32_t green, int32_t blue);     // 573
void ScreenFadeIn(float duration, int32_t red, int32_t green, int32_t blue);       // 574
int32_t ScreenFadeOut(float duration, int32_t red, int32_t green, int32_t blue);   // 575

// ---- Movies (MovieRows.cpp) ----
void PlayerSideDamageOn();                              // 560, 561
int32_t MovieRemoveTimer(OwMovie* movie);               // 582
int32_t MovieEnd(OwMovie* movie, OwMovieScene* scene);  // 588
void MovieEndCallback(OwMovie* movie, OwMovieScene* scene);  // 589
OwMovie* MovieAdd(const char* fileName, const char* buffer);  // 617
OwMovie* MovieFind(const char* name);                   // 618
int32_t TriggerEMovie(const char* name, int32_t value); // 619
int32_t TriggerEMovieScene(const char* name, const char* scene, int32_t value);  // 620
int32_t MovieRewind(const char* name);                  // 621

// ---- Mission objectives (MissionRows.cpp) ----
int32_t MissionAddObjective(uint32_t textId, int32_t region, int32_t secondRegion, int32_t overlay, int32_t valueA,
                            float valueB);                                    // 138
void MissionAddObjectiveNote(int32_t key, uint32_t textId);                   // 139
void MissionShowObjective(int32_t key, int32_t notify);                       // 140

// ---- Faces and animations (FaceRows.cpp) ----
OwAnim* AnimLoad(const char* fileName);                 // 577
void AnimTableSetValue(int32_t slot);                   // 603
OwKeyAnim* KeyAnimLoad(const char* fileName);           // 664

}  // namespace script
