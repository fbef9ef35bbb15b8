// The bodies of the script rows that are built, one source per family of rows in player/script/,
// each with its row's exact prototype from the contract header. The game's table binds them
// (player/script/GameFuncs.cpp); the script operations of the movie events reach them through
// that table, so a movie and a level run the same code.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "player/script/LevelContract.h"

// These two types are named below only by reference and pointer, so their definitions are not
// needed here. A caller that reads the members of the sequence list must include the definition
// itself.
struct SoundSequence;
class CTmKeyAnim;

namespace script {

// A time in milliseconds a level passes as a float: whole milliseconds, 0 for none, a negative
// time or one that is not a number.
uint32_t Milliseconds(float ms);

// ---- Animation slots (AnimRows.cpp) ----
int32_t AnimLoadToSlot(const char* slotName, const char* fileName);  // 0
// The number behind each declaration is the row's position in the game's table, not a mere label:
// the event log finds a body at row times the size of a pointer. The set loaders from here to row
// 35 take nothing and return nothing, so a level cannot learn from the call whether a set was
// loaded.
void AnimLoadStandardSet();                       // 7
void AnimLoadPistolAimSet();                      // 8
void AnimLoadRifleSet();                          // 9
void AnimLoadRifleStealthSet();                   // 10
void AnimLoadLawSet();                            // 11
void AnimLoadGrenadeSet();                        // 12
void AnimLoadSmgSet();                            // 13
void AnimLoadBikeSet();                           // 14
void AnimLoadPickpocketSet();                     // 15
void AnimLoadDogSet();                            // 16
void AnimLoadRabbitSet();                         // 17
void AnimLoadChickenSet();                        // 18
void AnimLoadGoatSet();                           // 19
void AnimLoadSheepSet();                          // 20
void AnimLoadHorseSet();                          // 21
void AnimLoadRatSet();                            // 22
void AnimLoadShowPassSet();                       // 23
void AnimLoadPushPullSet();                       // 24
void AnimLoadWireCuttersSet();                    // 25
void AnimLoadLadderSet();                         // 26
void AnimLoadTowerFallSet();                      // 27
void AnimLoadBarterSet();                         // 28
void AnimLoadDistractionFightSet();               // 29
void AnimLoadLockpickSet();                       // 30
void AnimLoadVehicleSet();                        // 31
void AnimLoadSleepingSet();                       // 32
void AnimLoadSittingSet();                        // 33
void AnimLoadAAGunSet();                          // 34
void AnimLoadIdleSet();                           // 35

// ---- Sound (SoundRows.cpp) ----
OwSoundBank* SoundLoadBank(const char* fileName);       // 1
OwSoundBank* SoundLoadMusicBank(const char* fileName);  // 2
uint32_t SoundGetId(const char* name);                  // 3
uint32_t SoundGetIdAny(const char* name);               // 4
void SoundEnvOn(int32_t sound);                         // 40
void SoundEnvOff(int32_t sound);                        // 41
void SoundEnvSetValue(int32_t sound, int32_t value);    // 42
int32_t SoundEnvIsOn(int32_t sound);                    // 43
int32_t SoundPlay(OwSoundBank* bank, int32_t soundEvent);  // 44
uint32_t SoundStartEmitter(OwSoundBank* bank, int32_t soundEvent, const float* position, float range);  // 45
// One body serves two rows here. It takes the address of the caller's emitter number, not the
// number, so the caller has to keep the number in a variable of its own.
void SoundReleaseEmitter(uint32_t* emitter);            // 46, 49
int32_t SoundPlaySample(uint32_t sampleId);             // 47
uint32_t SoundStartSampleEmitter(uint32_t sampleId);    // 48
void SoundPlayMusicSampleA(uint32_t sampleId);          // 50
void SoundPlayMusicSampleB(uint32_t sampleId);          // 51
void SoundStopMusic();                                  // 52, 53
// A story row: while the event log is on, a call through the wrapped table writes its arguments
// and its answer. The sample rows 50 and 51 and the stop rows 52 and 53 are not in that list, so a
// log shows music started here but not its end through those rows.
int32_t SoundPlayMusic(OwSoundBank* bank, int32_t soundEvent, int32_t mode);  // 54
int32_t SoundPlayDesc(OwSoundBank* bank, int32_t soundEvent, float x, float y, float z, float range);  // 55
int32_t SoundPlayAt(OwSoundBank* bank, int32_t soundEvent, const float* position, float range);  // 56
// Rows 57 to 59 share the game's one sequence list, and none of them takes a list argument. A
// level that starts a new sequence therefore clears first, then adds and plays; lines added for
// two purposes at once would stand in the same list.
void SoundSequenceClear();                              // 57
int32_t SoundSequenceAdd(OwSoundBank* bank, int32_t soundEvent, int32_t positioned, const float* position);  // 58
int32_t SoundSequencePlay();                            // 59
OwSoundBank* SoundGetInterfaceBank();                   // 67
void SoundSetMusicIntensity(float value);               // 68
void SoundSetMuted(int32_t flag);                       // 69
// The game's one sequence list, as rows 57-59 left it.
const SoundSequence& SoundSequenceList();

// ---- Locale, clock, weather, sky and fog, and the rows that do nothing (ClockRows.cpp) ----
void LocaleSetLevelFile(const char* fileName);          // 6
void ScriptNop();                                       // 74, 85-87, 112, 113
// A C++ function without a named parameter has no way to reach its arguments, so this body can
// only ignore them. The empty parameter list before the dots lets rows with any arguments share
// it.
void ScriptNopAny(...);                                 // 500, 532, 581, 594, 595
int32_t ScriptReturnZero();                             // 75, 580
void SetTimeLimitFlag(OwSoundBank* value);              // 76
void SkySetTimeOfDay(float hours);                      // 77
void SkySetTimeRate(float rate);                        // 78
// The row number matters even where the body is shared. A call through row 97 is a story row and
// writes a script line while the log is on; the same call through row 79 runs the same code and
// writes none.
void ClockSetTimeScale(float scale);                    // 79, 97
void WeatherStop();                                     // 80
void WeatherStartSlow(float intensity);                 // 81
void WeatherStartFast(float intensity);                 // 82
void WeatherSetIntensity(float intensity);              // 83
void WeatherFadeIntensity(float target, uint32_t duration);  // 84
// Here the target is the whole number and the duration the float, the reverse of row 84. Swapped
// arguments still compile: EnvFadeFogA(0.5f, 2000) asks for target 0 over 2000.0, because the
// fraction is cut off in the conversion.
void EnvFadeFogA(uint32_t target, float duration);      // 88
void EnvFadeFogB(uint32_t target, float duration);      // 89
void EnvSetFogRange(float nearDistance, float farDistance);  // 90
void EnvSetFog(OwFog* fog);                             // 91
uint32_t GetGameTime();                                 // 92
uint32_t GetGameTimeSeconds();                          // 93
float GetGameFrameTime();                               // 94
float TimeSince(uint32_t* storedTime);                  // 95
float GetFrameTime();                                   // 96

// ---- The player camera (PlayerCameraRows.cpp) ----
void PlayerCameraSetTarget(int32_t hlo);                // 98
void PlayerCameraReset(float x, float y, float z, float lookX, float lookY, float lookZ);  // 117
void PlayerCameraMode8();                               // 118

// ---- Cameras and script timers (CameraRows.cpp) ----
void CameraMoveBy(float dx, float dy, float dz);        // 99
void CameraStartShake(float amplitude, float hold, float decay, int32_t camera);  // 100
// Rows 101 and 103 have the same signature, so the compiler cannot notice if one is bound in the
// other's place; only the row number tells them apart. Row 100 differs by its decay argument.
void CameraStartShakeB(float amplitude, float hold, int32_t camera);  // 101
void CameraStopShake(int32_t camera);                   // 102
void CameraStartShakeC(float amplitude, float hold, int32_t camera);  // 103
void CameraSetEffectValue(float amplitude, int32_t camera);  // 104
int32_t CameraIsShaking(int32_t camera);                // 105
void CameraResetAll();                                  // 106
void CameraReset(int32_t camera);                       // 107
void CameraSetActive(int32_t camera);                   // 108
void CameraSetActiveCallback(OwTimerItem* item);        // 109
OwTimerItem* CameraSetActiveAfter(int32_t camera, float delay);  // 110
OwTimerItem* TimerAdd(OwTimerCallback callback, float delay);  // 111
void SetCameraMode(int32_t value);                      // 114
int32_t SetCameraFlag(int32_t flag);                    // 116

// ---- Units that follow another and the companion (FollowRows.cpp) ----
void UnitSetField(int32_t unit, int32_t value);         // 115
void UnitFollowHLO(int32_t unit, int32_t hlo, int32_t value);  // 154
int32_t DogIsReady(int32_t hlo);                        // 155
void UnitStopFollowInMission(int32_t unit);             // 167

// ---- Pause, screen texts, the in-game screen and debug text (ScreenRows.cpp) ----
void GameResumeCallback(OwTimerItem* item);             // 234
// The resume timer is added before the game is paused, and the pause keeps the real clock running
// because that timer counts on it. Without a timer manager the game is paused all the same but no
// resume is queued, so something else has to lift the pause, just as with a duration of 0.
void GamePauseFor(uint32_t duration);                   // 235
// Each colour channel is multiplied by 255, cut to a whole number and reduced to its low 8 bits,
// so values above 1 wrap instead of saturating: 0.5 gives 127, 1.0 gives 255, and 1.5 gives 382,
// which becomes 126. Alpha is fixed at 255, and placement keeps its low 7 bits, so 130 acts as 2.
// A null text adds nothing and answers the present count; without the screen text object the
// answer is 0.
int32_t ScreenTextAdd(const char* text, float x, float y, int32_t placement, float scale, float red, float green,
                      float blue);                      // 237
// Dropped when the in-game screen is not the current one; it is not kept for later. Unlike row
// 240, the id goes on without a check that the locale has a text for it, and the hint rule is not
// asked.
void HudShowMessageTimed(uint32_t textId, uint32_t duration);  // 238
// Empties the message strip only. Messages queued by rows 240, 241 and 243 are in the message box,
// which row 242 closes.
void HudClearMessage();                                 // 239
// The id is first turned into a text; an id the locale does not know, or one with an empty text,
// ends as null and is dropped. A found text is added to the message box only if the in-game screen
// is current at the moment of the call.
void HudShowMessage(uint32_t textId);                   // 240
// The level number counts from 0: on difficulty 2, level 2 (the third) still shows its hints and
// level 3 does not. A hint that passes calls row 240's body directly and not through the table, so
// the log gets one line, for row 241. That line is written for a suppressed hint too and does not
// prove that the player saw it.
void HudShowHint(uint32_t textId);                      // 241
void HudCloseMessage();                                 // 242
// Any value of always but 0 passes over the hint rule. The format may hold up to eight conversions
// out of d, i, u, x, X, c and s; %5.2d is accepted, while %f, %ld, %*d or a ninth conversion makes
// the whole text appear unformatted. The number and types of the arguments are not compared with
// the format, so the level must match its localised text. Being variadic, the row is bound without
// the logging wrapper.
void HudShowMessageFormatted(uint32_t textId, int32_t always, ...);  // 243
// Code 2 maps to control 9 and gives the keys of controls 9 and 10 joined by a plus sign; code 3
// does the same with controls 7 and 6. A code below 0 or above 30 gives the fallback text, as does
// a control without a key or mouse binding. The sixth call in a row writes over the first one's
// buffer, so a text needed for longer must be copied. Each buffer holds 63 characters and the
// closing zero.
const char16_t* LocaleGetCodeString(int32_t code);      // 244
void MovieAddScreenRect(int32_t id, const float* rectangle, float value);  // 245
// Starts the timer control without making its display visible; row 248 does that. Without the
// control the call does nothing.
void HudStartTimer(uint32_t duration);                  // 247
// Only the value 1 shows a display; 0, 2 or -1 all hide it. The panel rows 249 to 252 follow the
// same rule. These rows need the in-game screen to exist but, unlike the message rows, not to be
// the current one.
void HudShowTimer(int32_t on);                          // 248
void HudShowPanelA(int32_t on);                         // 249
void HudShowPanelB(int32_t on);                         // 250
void HudShowPanelC(int32_t on);                         // 251
void HudShowPanelD(int32_t on);                         // 252
// The finished text is handed on as the argument of a plain %s, so a percent sign left in it is
// not read as a conversion again: the format 100%% becomes 100% and is added as that. The body
// calls the global function of the same name with a leading ::, without which it would call itself
// forever.
void AppendDebugText(const char* format, ...);          // 253
// The text row 243 shows for a localised format and its arguments, into the buffer (bounded);
// false when the format is refused (shown as it stands, reported).
bool FormatLocalisedText(char16_t* buffer, size_t size, const char16_t* format, va_list arguments);
// The game's shared message buffer, as the formatted row last filled it (the tests read it).
inline const char16_t* SharedMessage();

// ---- Unit speech and speech queues (SpeechRows.cpp) ----
void UnitSay(int32_t unit, int32_t speechId, OwSoundBank* bank, float range, OwKeyAnim* face);  // 60
// Rows 60, 61, 70 and 71 are story rows and appear in the event log; rows 62, 72 and 73 are not. A
// line spoken through row 72 thus leaves no script line, although its arguments are those of row
// 60.
void UnitSayFlat(int32_t unit, int32_t speechId, OwSoundBank* bank, OwKeyAnim* face);          // 61
void UnitStopSpeech(int32_t unit);                      // 62
// The number answered here is the queue argument of rows 64 to 66. All four are story rows, so a
// log shows the answer of the creation and the later calls with the same number, and a queue can
// be followed from its making to its stop.
int32_t SpeechQueueCreate();                            // 63
void SpeechQueueAddUnitLine(int32_t queue, int32_t unit, int32_t speechId, OwSoundBank* bank, float range,
                            int32_t value, int32_t mode);  // 64
void SpeechQueuePlay(int32_t queue);                    // 65
void SpeechQueueStop(int32_t queue);                    // 66
void UnitSayDefault(int32_t unit, int32_t speechId, OwSoundBank* bank, float range);  // 70
void UnitSayFlatDefault(int32_t unit, int32_t speechId, OwSoundBank* bank);           // 71
void UnitSpeak(int32_t unit, int32_t speechId, OwSoundBank* bank, float range, OwKeyAnim* face);  // 72
void UnitSpeakFlat(int32_t unit, int32_t speechId, OwSoundBank* bank, OwKeyAnim* face);          // 73
// The talking face of a speech id: the level's face-talk entry whose id is the id's low 16 bits,
// else the default talking face (the second key animation loaded); null when neither exists.
CTmKeyAnim* FaceForSpeech(int32_t speechId);

// ---- World effects (WorldRows.cpp) ----
int32_t SwitchSetState(int32_t switchIndex, int32_t on);  // 168
void RegionAddEffect(int32_t region, uint32_t lifetime, int32_t count, int32_t kind);  // 169
int32_t HLOEnableModel(int32_t hlo);                    // 170
void HLODisableModel(int32_t hlo);                      // 171
void BoidsPutInRegion(int32_t region, int32_t birdCount, int32_t state);  // 172
void BoidsStartle(int32_t region, const float* position, int32_t unit, float radius);  // 173
void SetEffectParams(float red, float green, float blue, float alpha);  // 174
int32_t BlastAtWaypoint(int32_t waypoint, float radius, float strength, int32_t kind);  // 175
int32_t BlastAtPosition(const float* position, float radius, float strength, int32_t kind);  // 176
int32_t BlastAtWaypointByUnit(int32_t waypoint, int32_t hlo, float radius, float strength, int32_t kind);  // 177
// Apart from the sign of the last parameter this signature equals that of row 177, so a call to
// the wrong one compiles without an error. The last argument is a kind there and a set of flags
// here.
int32_t BlastAtWaypointOnModel(int32_t waypoint, int32_t hlo, float radius, float strength, uint32_t flags);  // 178
int32_t EnvInstanceEnable(OwEnvInstance* instance);     // 179
const char* EnvInstanceDisable(OwEnvInstance* instance);  // 180
void LightsAllocateEffects(int32_t light);              // 181
void LightSwitchOn(int32_t light);                      // 182
void LightSwitchOff(int32_t light);                     // 183
void LightSetSwitchedOn(int32_t light, int32_t on);     // 184
void LightSetColour(int32_t light, float red, float green, float blue, int32_t unused);  // 185
void LightSetDiffuse(int32_t light, float red, float green, float blue, float time);    // 186
void LightAddEffect(int32_t light, float a, float b, float c, int32_t keepColours, uint32_t firstColour,
                    uint32_t secondColour);             // 187
void LightStopEffect(int32_t light);                    // 188
int32_t LightRestoreColours(int32_t light);             // 189
void LightSetSecondSwitch(int32_t light, int32_t mode, int32_t value);  // 190
int32_t LightSwapSecondSwitch(int32_t light, int32_t on);  // 191
int32_t EmitterRestart(int32_t emitter);                // 192
void EmitterStop(int32_t emitter, int32_t removeParticles);  // 193
void EmitterKeepRunning(int32_t emitter);               // 194
uint32_t ParticleSpawnAt(const float* position, const float* velocity, int32_t kind, float energy, uint32_t colour,
                         float size, float endSize, uint32_t lifetime);  // 195
void SwarmsDeactivateAll();                             // 196
void FeatureSetSlide(int32_t feature, const float* start, const float* end, float radius, float word,
                     OwSoundBank* bank, int32_t soundEvent, int32_t mode, int32_t placeAtStart);  // 197
void FeatureSetMode(int32_t feature, int32_t mode);     // 198
void FeatureTurnToWaypoint(int32_t feature, int32_t waypoint, uint32_t duration);  // 199
int32_t RandomInt(int32_t lo, int32_t hi);              // 200
float RandomFloat(float lo, float hi);                  // 201
void SetWorldRendering(int32_t value);                  // 202
void FeatureDynamicsPush(int32_t feature, const float* force, const float* offset);  // 203
void FeatureDynamicsEnable(int32_t feature);            // 204
void FeatureDynamicsDisable(int32_t feature);           // 205
int32_t FeatureDynamicsGetState(int32_t feature);       // 206
void VehicleDynamicsEnable(int32_t vehicle);            // 207
void VehicleDynamicsDisable(int32_t vehicle);           // 208
void UnitKnockSideways(int32_t unit, int32_t side, float force);  // 209
int32_t UnitRayHitsFlaggedInstance(int32_t unit, float distance);  // 210
void HLOGetModel(int32_t hlo, OwEnvInstance** outInstance);  // 211
int32_t EffectFireAt(int32_t hlo, float yaw, float pitch, float* position, OwSoundBank* bank,
                     int32_t soundEvent);               // 212

// ---- Doors (DoorRows.cpp) ----
void DoorMove(int32_t door, float amount);  // 119
// The mask to clear comes before the mask to set, and both are plain integers, so exchanging them
// compiles unnoticed.
OwHLO* DoorSetFlags(int32_t door, int32_t clearMask, int32_t setMask);  // 120
int32_t DoorClose(int32_t door, int32_t parameter);  // 121
int32_t DoorOpen(int32_t door);  // 122
int32_t DoorLock(int32_t door);  // 123
int32_t DoorUnlock(int32_t door);  // 124
int32_t DoorIsOpen(int32_t door);  // 125
int32_t DoorGetMode(int32_t door);  // 126
OwHLO* DoorSetMode(int32_t door, int32_t value);  // 127

// ---- Objects, activation, sides and models (ObjectRows.cpp) ----
int32_t HLOIsUnit(int32_t hlo);  // 281
int32_t HLOIsActive(int32_t hlo);  // 282
// Levels repeat this call and row 284 every frame, so the event log reads the object's active flag
// before and after the body and writes a line only if it changed. Switching on an object that is
// already on reads 1 and 1 and writes nothing. An id that names no object reads -1 both times and
// writes no script line either, though it can be reported as missing.
void HLOActivate(int32_t hlo);  // 283
void HLODeactivate(int32_t hlo);  // 284
int32_t HLOSetPlayer(int32_t hlo, int32_t player);  // 286
int32_t HLOGetPlayer(int32_t hlo);  // 287
// The caller supplies the buffer and passes it first, ahead of the object's number, as in rows 291
// and 359. Row 336 has the opposite order, with the number first and the output addresses after
// it.
float* HLOGetPosition(float* out, int32_t hlo);  // 290
float* HLOGetRotation(float* out, int32_t hlo);  // 291
int32_t HLOIsHit(int32_t hlo);  // 296
int32_t HLOIsGrunt(int32_t hlo);  // 317
OwHLO* HLOSetFlag8(int32_t hlo);  // 326
OwHLO* HLOClearFlag8(int32_t hlo);  // 327
int32_t HLOGetType(int32_t hlo);  // 329
int32_t HLOGetManagerValue();  // 330
int32_t HLOModelSetTransform(int32_t hlo, float x, float y, float z);  // 334
int32_t HLOModelApply(int32_t hlo, const float* rotation);  // 335
void HLOGetPositionAndModel(int32_t hlo, float* outPosition, OwEnvInstance** outInstance);  // 336
void HLOReplaceModel(int32_t hlo, const float* position, OwEnvInstance* parent);  // 337
int32_t HLOGetKey(int32_t hlo);  // 345
OwHLO* HLOSetDamageable(int32_t hlo, int32_t on);  // 371
int32_t HLOSetFrozen(int32_t hlo, int32_t on);  // 397
OwEnvInstance* HLOGetGroundInstance(int32_t hlo);  // 436
OwHLO* HLOSetFlag8Value(int32_t hlo, int32_t on);  // 472
void HLOModelReset(int32_t hlo, const float* position);  // 528
int32_t GetPlayerSide();  // 547
void SidesMakeFriendly(int32_t sideA, int32_t sideB);  // 550
void SideMakeFriendlyOneWay(int32_t sideA, int32_t sideB);  // 551
void SidesMakeHostile(int32_t sideA, int32_t sideB);  // 552
int32_t SidesAreHostile(int32_t sideA, int32_t sideB);  // 563
// Turns a number into the opaque pointer that row 576 expects; most of its neighbours take the
// number itself. Behind the pointer is a CHLO, which the game gets back through ToGame.
OwHLO* HLOGetById(int32_t hlo);  // 564
void HLOModelShow(OwHLO* object);  // 576
void ItemSetVisible(int32_t item, int32_t on);  // 679
int32_t HLOModelHasFlag2(int32_t hlo);  // 694
void HLOModelSetFlag2(int32_t hlo, int32_t on);  // 695
// Marks every spawn-information entry of the identifier active or not (rows 283-285).
void MarkSpawnUnitActive(int32_t hlo, int32_t active);

// ---- Unit life, damage, capture and experience (UnitLifeRows.cpp) ----
void UnitSetCanDieOn(int32_t unit);  // 288
void UnitSetCanDieOff(int32_t unit);  // 289
// A story row, so a kill through it is written with its answer while the log is on. Row 465, which
// also takes an action, is not in the list.
int32_t UnitKill(int32_t hlo);  // 293
int32_t UnitIsDead(int32_t hlo);  // 294
int32_t UnitIsOutOfAction(int32_t unit);  // 295
float UnitGetHealth(int32_t unit);  // 319
float UnitGetHealthLevel(int32_t unit);  // 320
void UnitDamage(int32_t unit, float amount);  // 321
OwHLO* UnitSetStatValue(int32_t unit, float range);  // 322
OwHLO* UnitResetStatValue(int32_t unit);  // 323
OwHLO* UnitEnableDamage(int32_t unit);  // 338
OwHLO* UnitDisableDamage(int32_t unit);  // 339
void UnitApplyValue(int32_t unit, float amount);  // 346
void BuildingDestroy(int32_t hlo);  // 389
// Levels ask this every frame, so the log keeps the last answer for each set of arguments and
// writes only a different one. The answers 0, 0, 1, 1, 0 for the same unit give three lines: 0, 1
// and 0. ResetMissingIdReports forgets the stored answers, after which the next call is written
// again.
int32_t GruntIsEngaged(int32_t unit);  // 411
OwHLO* UnitAddExperience(int32_t unit, int32_t points);  // 421
OwHLO* UnitSetExperienceLevel(int32_t unit, int32_t level);  // 422
OwHLO* UnitRaiseExperienceLevel(int32_t unit, int32_t level);  // 423
int32_t UnitGetExperienceLevel(int32_t unit);  // 424
int32_t UnitKillWithAction(int32_t unit, int32_t action);  // 465
int32_t GruntIsCaptured(int32_t unit);  // 487
int32_t GruntIsHeld(int32_t unit);  // 488
void GruntReleaseCarried(int32_t unit, int32_t object);  // 494
void VehicleDestroy(int32_t vehicle);  // 499
OwHLO* UnitSetScriptMode(int32_t unit, int32_t on);  // 680
int32_t UnitHasFlag26(int32_t unit);  // 681

// ---- Unit orders, waypoints and placement (UnitOrderRows.cpp) ----
void UnitRespawn(int32_t unit, int32_t zone);  // 285
int32_t UnitHasNoWaypoint(int32_t unit);  // 292
int32_t UnitGetWaypoint(int32_t unit);  // 297
// With the log on, an argument known to be a waypoint is checked against the number of waypoints:
// with 120 of them, 119 is known and 120 is reported as missing. Negative ids count as none and
// are not checked. A report is made once for each row, kind and id, so the same bad number passed
// through row 299 is reported anew.
void UnitSetWaypoint(int32_t unit, int32_t waypoint);  // 298
void UnitSetWaypointEx(int32_t unit, int32_t waypoint, int32_t replan);  // 299
void UnitRestartIdle(int32_t unit);  // 300
void UnitSetAIState(int32_t unit, int32_t action);  // 301
int32_t UnitGetAIState(int32_t unit);  // 302
int32_t UnitMoveTo(int32_t unit, float x, float y, float z);  // 307
void UnitTeleportToWaypoint(int32_t unit, int32_t waypoint);  // 331
void UnitSetRotationFromWaypoint(int32_t unit, int32_t waypoint);  // 332
int32_t UnitSetRotationIfUnit(int32_t unit, int32_t waypoint);  // 333
void UnitLookAt(int32_t unit, int32_t target);  // 342
void UnitTurnToFace(int32_t unit, const float* position);  // 343
void UnitSetHomePosition(int32_t unit, float x, float y, float z);  // 355
void UnitSetHomeWaypoint(int32_t unit, int32_t waypoint);  // 356
float* UnitGetVector(float* out, int32_t unit);  // 359
void GruntStopAction(int32_t unit);  // 360
int32_t UnitResumeWaypoints(int32_t unit);  // 372
void UnitRequestActionQuiet(int32_t unit, int32_t request);  // 390
void UnitPlaceFacingPoint(int32_t unit, const float* point, const float* rotation, float distance);  // 393
void UnitSetCanMove(int32_t unit, int32_t on);  // 417
void GruntResetPair(int32_t unit);  // 419
void UnitTurnToFaceWaypoint(int32_t unit, int32_t waypoint);  // 420
int32_t UnitGetMovementState(int32_t unit);  // 425
int32_t UnitHasMovementStateAnim(int32_t unit);  // 426
void UnitPlaceAtWaypoint(int32_t unit, int32_t waypoint);  // 427
// A story row, so the placement is written to the log. The other placing rows 331, 427 and 479 are
// not in the list and leave no script line.
int32_t UnitPlaceAtWaypointAndForget(int32_t hlo, int32_t waypoint);  // 437
void GruntPlaceAt(int32_t unit, const float* position, const float* rotation);  // 438
int32_t UnitRequestActionOrIdle(int32_t unit, int32_t on, int32_t request);  // 439
void UnitFaceUnit(int32_t unit, int32_t target, int32_t point);  // 466
void UnitSetHeadRotation(int32_t unit, float x, float y, float z);  // 467
void GruntLeap(int32_t unit, float distance, float height);  // 469
int32_t UnitRequestAction(int32_t unit, int32_t request);  // 475
int32_t UnitStateHasAnimInSet(int32_t unit, int32_t set);  // 476
int32_t GruntApplyUpperBodyRule(int32_t unit, int32_t event);  // 477
void GruntSetMovementState(int32_t unit, int32_t state);  // 478
void UnitPlaceAtWaypointB(int32_t unit, int32_t waypoint);  // 479
void UnitLeapWithShout(int32_t unit, float speed);  // 486
void UnitStoreWaypointData(int32_t unit);  // 490
void GruntStepToWaypoint(int32_t unit, int32_t waypoint);  // 491
void GruntStepToPosition(int32_t unit, const float* position, const float* direction, float distance);  // 492
int32_t GruntRagDollPush(int32_t unit);  // 498
int32_t UnitPlayCustomAnim(int32_t unit, OwAnim* anim);  // 579
void UnitPlayCustomAnimOnce(int32_t unit, OwAnim* anim);  // 593
// No count comes with the waypoint list, so the call itself does not say where the list stops.
// Whoever builds one must keep to the length or end mark that the body expects.
int32_t UnitPickWaypointInRange(int32_t unit, float radius, const int32_t* waypoints);  // 627
int32_t UnitIsInStateGroupA(int32_t unit);  // 675
int32_t UnitIsInStateGroupB(int32_t unit);  // 676

// ---- Unit targets, alertness and the detection monitor (UnitTargetRows.cpp) ----
void DetectionMonitorSetFlag();  // 453
void DetectionMonitorClearFlag();  // 454
OwHLO* UnitSetLinkedUnit(int32_t unit, int32_t enemy);  // 303
OwHLO* UnitGetLinkedUnit(int32_t unit);  // 304
uint32_t UnitGetValue(int32_t unit);  // 305
// Written to the log as a story row. The missing-id check looks up units, items, vehicles, objects
// and doors in the same object manager, so it notices a number that names nothing but not, say, a
// door's number passed as the leader.
void UnitSetFollowLeader(int32_t unit, int32_t leader);  // 306
int32_t UnitTarget(int32_t unit, int32_t target);  // 308
int32_t UnitMakeNoise(int32_t unit, int32_t soundEvent, float radius, int32_t kind, float x, float y, float z);  // 316
OwHLO* UnitSetFlag(int32_t unit, int32_t on);  // 325
void UnitAttack(int32_t unit, int32_t target);  // 344
void DetectionMonitorEnable(int32_t on);  // 347
void SetAlarmLevel(int32_t level, int32_t force);  // 348
int32_t DetectionMonitorIsEnabled();  // 349
int32_t GetAlarmLevel();  // 350
void GruntsCancelAlarm();  // 351
void UnitClearThreats(int32_t unit);  // 377
void UnitSetScriptValueA(int32_t unit, int32_t value);  // 378
void UnitSetScriptValueB(int32_t unit, int32_t value);  // 379
// Reads value B. No row declared here reads back the value A that row 378 sets.
int32_t UnitGetScriptValueB(int32_t unit);  // 380
void UnitSetWordIfUnit(int32_t unit, int32_t value);  // 381
int32_t UnitHasSeenTarget(int32_t unit, int32_t other);  // 388
void UnitSetEscortTarget(int32_t unit, int32_t target);  // 391
void UnitClearEscortTarget(int32_t unit);  // 392
void UnitSetMinAlertness(int32_t unit, int32_t level);  // 399
void UnitSetAlertness(int32_t unit, int32_t level);  // 400
int32_t UnitGetAlertness(int32_t unit);  // 401
void UnitRaiseAlertness(int32_t unit);  // 402
void UnitLowerAlertness(int32_t unit);  // 403
void UnitAttackFor(int32_t unit, int32_t target, int32_t joint);  // 462
void UnitAttackWaypoint(int32_t unit, int32_t waypoint);  // 463
void UnitAttackPoint(int32_t unit, const float* position);  // 464
void UnitSetTarget(int32_t unit, int32_t target);  // 473
void UnitClearTarget(int32_t unit);  // 474
void AllUnitsSetAlertness(int32_t level);  // 538
void PlayerUnitsSetAlertness(int32_t player, int32_t level);  // 549
void DetectionMonitorSetAttackTime(uint32_t time);  // 562
void UnitClearAttackOrder(int32_t unit);  // 592
void UnitEngage(int32_t unit, int32_t target);  // 605
void UnitDisengage(int32_t unit);  // 606
void DogCallOff(int32_t handler);  // 693

// ---- Screen effects of the local player's family (PlayerRows.cpp) ----
int32_t ScreenNoiseOn();                                // 571
int32_t ScreenNoiseOff();                               // 572
// Colours are whole numbers here and in the fade rows, whereas row 237 takes floats that it scales
// by 255. A float of 0.5 passed here is cut to 0 by the conversion, and the colour is lost without
// an error.
int32_t ScreenFlash(float duration, int32_t red, int32_t green, int32_t blue);     // 573
void ScreenFadeIn(float duration, int32_t red, int32_t green, int32_t blue);       // 574
int32_t ScreenFadeOut(float duration, int32_t red, int32_t green, int32_t blue);   // 575

// ---- The local player, the head view, timed actions and cameras (LocalPlayerRows.cpp) ----
int32_t GetPlayerSideDamage();                          // 539
int32_t PlayerCameraIsMode4();                          // 553
void PlayerCameraLeaveMode16();                         // 554
int32_t PlayerIsNotBusy();                              // 555
int32_t PlayerSetControl(int32_t on);                   // 556
int32_t PlayerSetScriptMode(int32_t on);                // 557
int32_t PlayerSetScriptModeB(int32_t on);               // 558
// The unit last handed over is remembered in g_scriptLevelState.lastPlayerUnit as a bare pointer.
// Row 37 and the making and deleting of the level's script objects set it to null; row 36 leaves
// it as it is.
int32_t PlayerSetUnit(int32_t unit);                    // 559
int32_t PlayerStartTimedAction(int32_t unused, int32_t count, OwSoundBank* bank, int32_t soundEvent, int32_t rule,
                               int32_t unitState, float duration);  // 565
int32_t PlayerTimedActionDone();                        // 566
void PlayerSetOptionWord(int32_t value);                // 567
int32_t PlayerRequestMovementMode(int32_t mode);        // 569
void PlayersClearWord();                                // 570
int32_t PlayerAttachToUnit(int32_t unit);               // 597
void PlayerDetachFromUnit(int32_t unit);                // 598
void PlayerCameraLeaveMode4();                          // 599
int32_t PlayerCameraEnterMode4();                       // 600
void PlayerSetViewWord(int32_t value);                  // 601
int32_t CameraPlayPlayerPath(float path);               // 602
void PlayerUpdatePlantExplosive();                      // 625
// The caller passes no buffer, so the answer points to memory that is not the caller's. Copy the
// values if they are needed after further calls. The same holds for the vectors of rows 686 and
// 688.
const float* CameraGetViewRay();                        // 667
void PlayerSetControlSuspended(int32_t value);          // 672
int32_t PlayerGetContextActionsEnabled();               // 677
void PlayerSetContextActionsEnabled(int32_t value);     // 678
OwCamera* CameraGetPointer(int32_t index);              // 684
void CameraSetPosition(OwCamera* camera, const float* position);  // 685
const float* CameraGetPosition(OwCamera* camera);       // 686
int32_t CameraSetSecondVector(OwCamera* camera, const float* vector);  // 687
const float* CameraGetSecondVector(OwCamera* camera);   // 688

// ---- Movies (MovieRows.cpp) ----
void PlayerSideDamageOn();                              // 560, 561
int32_t MovieRemoveTimer(OwMovie* movie);               // 582
int32_t MovieSkipCheck();                               // 583
int32_t MovieActorShowCallback(OwHLO* actor);           // 584
int32_t MovieStartCallback();                           // 585
int32_t MovieAbortCleanup();                            // 586
int32_t MovieActorEndCallback(OwMovieActor* actor);     // 587
int32_t MovieEnd(OwMovie* movie, OwMovieScene* scene);  // 588
void MovieEndCallback(OwMovie* movie, OwMovieScene* scene);  // 589
// The level state keeps the chosen movie version, with -1 for none. Row 36 puts the -1 back, so a
// choice made in one level does not carry over into the next.
void MovieCheckVersion(int32_t version);                // 590
int32_t MovieGetVersion();                              // 591
int32_t LevelIntroMoviePlaying();                       // 615
int32_t MovieReloadAll();                               // 616
int32_t SoundStopAllAndReset();                         // 645
OwMovie* MovieAdd(const char* fileName, const char* buffer);  // 617
OwMovie* MovieFind(const char* name);                   // 618
// Rows 619 and 621 are story rows and row 620 is not, so a log shows a movie triggered or rewound
// by name but not one started at a given scene.
int32_t TriggerEMovie(const char* name, int32_t value); // 619
int32_t TriggerEMovieScene(const char* name, const char* scene, int32_t value);  // 620
int32_t MovieRewind(const char* name);                  // 621

// ---- Mission, objectives, map, distractions, level timers and regions (MissionRows.cpp) ----
void MissionAddPair(int32_t a, int32_t b);              // 128
void MissionAddTriple(int32_t a, int32_t b, int32_t c); // 129
void HLOSetModelValue(int32_t hlo, float value);        // 130
void HLOSetModelFlag(int32_t hlo);                      // 131
void HLOPlayModelAnim(int32_t hlo, OwAnim* anim, int32_t frame);  // 132
int32_t MissionGetEndState();                           // 134
void MissionEnd(int32_t result, int32_t delayed);       // 135
void MissionSetNameId(uint32_t nameId);                 // 136
int32_t MissionAddMapOverlay(const char* overlay);      // 137
// Rows 138 to 147 are all story rows. A log therefore follows objectives through adding, notes,
// showing, hiding and completion, including every check a level makes with row 144.
int32_t MissionAddObjective(uint32_t textId, int32_t region, int32_t secondRegion, int32_t overlay, int32_t valueA,
                            float valueB);              // 138
void MissionAddObjectiveNote(int32_t key, uint32_t textId);                   // 139
void MissionShowObjective(int32_t key, int32_t notify);                       // 140
void MissionHideObjective(int32_t key);                 // 141
void MissionCompleteObjective(int32_t key);             // 142
void MissionUncompleteObjective(int32_t key);           // 143
int32_t MissionCheckObjective(int32_t key, int32_t shown, int32_t completed);  // 144
void MissionSetObjectiveValue(int32_t key, int32_t value);  // 145
OwHLO* MissionSetObjectiveUnit(int32_t key, int32_t unit);  // 146
OwRegion* MissionSetObjectiveRegion(int32_t key, int32_t region);  // 147
void MissionLoadMapImages(const char* fileName);        // 148
int32_t MissionSetExitRegion(int32_t region, int32_t object, float value);  // 149
int32_t MissionAddMapMarker(int32_t waypoint, int32_t value);  // 150
int32_t MissionAddDistraction(int32_t id, const char* label, int32_t waypoint, int32_t flag);  // 151
void MissionAddDistractionUnit(int32_t distraction, int32_t unit);  // 152
void MissionSetDistractionActive(int32_t distraction, int32_t on);  // 153
OwTimerItem* TimerAddWithObject(OwTimerCallback callback, int32_t word0, int32_t word1, float delay);  // 156
void TimerSendLevelEvent(OwTimerItem* item);            // 157
// Only the delay is a float; interval and duration are unsigned whole numbers. A fraction given
// for them is dropped, and a negative whole number turns into a very large one: -1 becomes
// 4294967295.
OwTimerItem* LevelTimerStart(int32_t timerId, float delay, uint32_t interval, uint32_t duration);  // 158
void TimerRemoveFor(int32_t value);                     // 159
void RegionSetKindOff(int32_t region, int32_t kind);    // 160
void RegionSetKindOn(int32_t region, int32_t kind);     // 161
void RegionSetValueOn(int32_t region, int32_t value);   // 162
void UnitTakeItemTask(int32_t item, int32_t taker, int32_t checked);  // 163
void SetDisguiseThreshold(int32_t uniformClass);       // 164
int32_t GetDisguiseThreshold();                         // 165
void MissionSetState(int32_t state);                    // 166

// The saveable timer callbacks of the script rows, entered in the timer pool's table at start-up.
void RegisterScriptTimerCallbacks();

// ---- Faces, animations, clocks, hats and the world's odd rows (FaceRows.cpp) ----
void GruntSetBlend(int32_t unit, float value);          // 495
void SetGlobalValueA(int32_t value);                    // 496
OwAnim* AnimLoad(const char* fileName);                 // 577
void AnimUnload(OwAnim* anim);                          // 578
int32_t TextSetLocalised(uint32_t stringId, int32_t item);  // 596
void AnimTableSetValue(int32_t slot);                   // 603
int32_t TextSetPosition(int32_t item, float x, float y, float z);  // 604
void ScriptAnglesToDirection(const float* angles, float* out);  // 622
void VecRotate(const float* in, float angle, float* out);  // 623
float ScriptFastSin(float angle);                       // 624
void ScriptDebugPrintf(const char* format, ...);        // 626
int32_t HudOpenBox();                                   // 656
OwKeyAnim* FaceAnimsLoadDefaults();                     // 662
// The level state holds only the address of the module's table, so the table must stay in place
// while the level runs. Row 36 sets the address to null, which means a module has to install its
// table after that row and not before. Unloading the module forgets the address as well, so that
// nothing reads memory that has gone with it.
void FaceTalkSetTable(FaceTalkEntry* table);            // 663
OwKeyAnim* KeyAnimLoad(const char* fileName);           // 664
void GruntSetFaceAnimByIndex(int32_t unit, int32_t index);  // 665
void GruntSetFaceAnim(int32_t unit, OwKeyAnim* keyAnim);    // 666
void ClockSetHands(int32_t feature, uint32_t hours, uint32_t minutes);  // 668
// The two results come back through the addresses, signed, while row 668 takes hours and minutes
// as unsigned values.
void ClockGetHands(int32_t feature, int32_t* outHours, int32_t* outMinutes);  // 669
void MissionSetFlag(int32_t value);                     // 670
void FeatureSetPartRotation(int32_t feature, const float* rotation, const char* partName);  // 671
void HudSetValue(int32_t value);                        // 673
void TextureManagerSet(int32_t value);                  // 674
int32_t GameQuery(int32_t unused, const float* position);  // 682
// Only the address of the first entry is passed, without a count, so the table's end has to be
// recognisable from its entries or fixed by agreement.
void AnimLoadTable(const AnimTableEntry* table);        // 683
int32_t SetLanguageSoundMode(int32_t mode);             // 689
int32_t GetLanguageMode();                              // 690
void UnitSetHat(int32_t unit, const char* objectName);  // 691
void UnitSetBackpack(int32_t unit, const char* objectName);  // 692
void EnvSetFogLayer(int32_t layer, float a, float b, float c, float d, float e, float f);  // 696

}  // namespace script

namespace screenrows {
// The size counts char16_t units and not bytes: room for 1023 units of text and the closing zero,
// 2048 bytes in all. The formatting functions expect this count; sizeof the buffer would let them
// write past its end.
constexpr size_t kMessageSize = 1024;
// Row 243 writes here, and the text stays until the next formatted message. A call stopped by the
// hint rule or by an id without text leaves the old contents, so they do not prove that the last
// call showed anything.
extern char16_t g_message[kMessageSize];
}  // namespace screenrows
// The function is declared inline further up, so its definition must be visible wherever it is
// used. It stands at the end because it needs the buffer's declaration. The pointer leads to the
// live buffer, not a copy, and its text changes with the next formatted message.
inline const char16_t* script::SharedMessage() { return screenrows::g_message; }
