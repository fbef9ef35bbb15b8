/*
 * Carries out script operations by passing each one to the row of the same name in the table that
 * GetGameFuncs answers. Callers reach them through ScriptOperations(), which picks the installed
 * object or the default one kept here. On the way only the types change: game pointers go out
 * through ToScript, loaded animations come back through ToGame, and some signed words become
 * unsigned. Arguments are not range-checked here, and the operations keep nothing between calls,
 * so limits and effects are up to the rows.
 */
#include "player/GameScriptOperations.h"

#include "player/script/LevelModule.h"
#include "player/script/ScriptHandles.h"

ScriptGameWords g_scriptGameWords;

namespace gamescriptoperations {

// Has static storage, so a reference to it handed out by ScriptOperations stays valid while the
// program runs.
CGameScriptOperations g_gameOperations;
// Null means that nothing is installed and the default object above serves.
CScriptOperations* g_pInstalled = nullptr;

// Asks for the table anew at each call instead of caching it. The pointer is dereferenced without
// a test, so GetGameFuncs must answer a table before the first operation runs.
const GameFuncs& Rows() { return *GetGameFuncs(); }

}  // namespace gamescriptoperations

using gamescriptoperations::Rows;

// The choice is made at the time of the call: a reference kept from before a SetScriptOperations
// call still names the earlier object, so ask again after a change.
CScriptOperations& ScriptOperations() {
    return gamescriptoperations::g_pInstalled ? *gamescriptoperations::g_pInstalled
                                              : gamescriptoperations::g_gameOperations;
}

// Only the pointer is stored. The caller keeps ownership and must install another object, or null
// to go back to the default, before destroying this one.
void SetScriptOperations(CScriptOperations* operations) { gamescriptoperations::g_pInstalled = operations; }

// ---- Loading and sound ----

int32_t CGameScriptOperations::SoundGetId(const char* name) { return static_cast<int32_t>(Rows().SoundGetId(name)); }
// The id comes back as a signed word, and the play operations below cast it to unsigned again,
// which keeps its 32 bits.
int32_t CGameScriptOperations::SoundGetIdAny(const char* name) {
    return static_cast<int32_t>(Rows().SoundGetIdAny(name));
}
int32_t CGameScriptOperations::SoundPlaySample(int32_t sampleId) {
    // The cast does not filter negative ids: -1 reaches the row as 4294967295.
    return Rows().SoundPlaySample(static_cast<uint32_t>(sampleId));
}
// The answer is not recorded here, so the caller must hold on to it; SoundReleaseEmitter2 takes a
// word of the same type.
uint32_t CGameScriptOperations::SoundStartSampleEmitter(int32_t sampleId) {
    return Rows().SoundStartSampleEmitter(static_cast<uint32_t>(sampleId));
}
// The row clears the handle it is given; the operation's caller keeps its own copy.
void CGameScriptOperations::SoundReleaseEmitter2(uint32_t emitter) { Rows().SoundReleaseEmitter2(&emitter); }
void CGameScriptOperations::SoundPlayMusicSampleA(int32_t sampleId) {
    // Same bit-for-bit cast as for SoundPlaySample, but nothing is returned, so the caller gets no
    // sign of whether the row accepted the id.
    Rows().SoundPlayMusicSampleA(static_cast<uint32_t>(sampleId));
}
void CGameScriptOperations::SoundPlayMusicSampleB(int32_t sampleId) {
    Rows().SoundPlayMusicSampleB(static_cast<uint32_t>(sampleId));
}
void CGameScriptOperations::SoundStopMusic() { Rows().SoundStopMusic(); }
// The row answers with the script side's handle type, and ToGame turns it into the game's pointer.
// The result is not tested here, so a failed load shows only in what the row and ToGame give back.
CAnim* CGameScriptOperations::AnimLoad(const char* file) { return ToGame(Rows().AnimLoad(file)); }
CTmKeyAnim* CGameScriptOperations::KeyAnimLoad(const char* file) { return ToGame(Rows().KeyAnimLoad(file)); }

// ---- Speech ----

int32_t CGameScriptOperations::UnitSay(int32_t unit, int32_t soundId, CSoundBank* bank, float range, CTmKeyAnim* face) {
    // The bank and face are game pointers and must go through ToScript, as the row takes the
    // script side's types; the unit, sound and range pass as they are.
    Rows().UnitSay(unit, soundId, ToScript(bank), range, ToScript(face));
    // A fixed 0, as in the three speech operations that follow: it satisfies the signature and
    // says nothing about whether the line was spoken.
    return 0;
}
int32_t CGameScriptOperations::UnitSayFlat(int32_t unit, int32_t soundId, CSoundBank* bank, CTmKeyAnim* face) {
    // The flat row takes no range, so the face follows the bank directly.
    Rows().UnitSayFlat(unit, soundId, ToScript(bank), ToScript(face));
    return 0;
}
// Takes the same arguments as UnitSay but goes to a row of its own, so a change made to one does
// not reach the other.
int32_t CGameScriptOperations::UnitSpeak(int32_t unit, int32_t soundId, CSoundBank* bank, float range, CTmKeyAnim* face) {
    Rows().UnitSpeak(unit, soundId, ToScript(bank), range, ToScript(face));
    return 0;
}
int32_t CGameScriptOperations::UnitSpeakFlat(int32_t unit, int32_t soundId, CSoundBank* bank, CTmKeyAnim* face) {
    Rows().UnitSpeakFlat(unit, soundId, ToScript(bank), ToScript(face));
    return 0;
}

// ---- Sky, clock, fog, world ----

void CGameScriptOperations::SkySetTimeOfDay(float hours) { Rows().SkySetTimeOfDay(hours); }
void CGameScriptOperations::SkySetTimeRate(float rate) { Rows().SkySetTimeRate(rate); }
void CGameScriptOperations::ClockSetTimeScale(float scale) { Rows().ClockSetTimeScale(scale); }
// The movie's fog distance is a whole, non-negative number of units.
void CGameScriptOperations::EnvFadeFogA(int32_t distance, float duration) {
    // A distance of 250 arrives as 250, but -1 would arrive as 4294967295, which is why the sign
    // matters to the caller.
    Rows().EnvFadeFogA(static_cast<uint32_t>(distance), duration);
}
void CGameScriptOperations::EnvFadeFogB(int32_t distance, float duration) {
    // Converts as EnvFadeFogA does, so the same non-negative rule holds; the duration passes
    // unchanged.
    Rows().EnvFadeFogB(static_cast<uint32_t>(distance), duration);
}
void CGameScriptOperations::RegionAddEffect(int32_t region, int32_t ms, int32_t count, int32_t kind) {
    // Only the milliseconds become unsigned; the region, count and kind keep their sign, so a
    // negative value in those reaches the row as it is.
    Rows().RegionAddEffect(region, static_cast<uint32_t>(ms), count, kind);
}
void CGameScriptOperations::SetEffectParams(float red, float green, float blue, float alpha) {
    // The four channels are not clamped here: a red of 1.5 goes to the row as 1.5.
    Rows().SetEffectParams(red, green, blue, alpha);
}
void CGameScriptOperations::BlastAtWaypoint(int32_t waypoint, float radius, float damage, int32_t kind) {
    Rows().BlastAtWaypoint(waypoint, radius, damage, kind);
}
// ToScript changes only how the instance is typed for the row; the call takes no ownership here,
// and EnvInstanceDisable converts its pointer the same way.
void CGameScriptOperations::EnvInstanceEnable(CEnvInstance* instance) { Rows().EnvInstanceEnable(ToScript(instance)); }
void CGameScriptOperations::EnvInstanceDisable(CEnvInstance* instance) { Rows().EnvInstanceDisable(ToScript(instance)); }
void CGameScriptOperations::LightSwitchOn(int32_t light) { Rows().LightSwitchOn(light); }
void CGameScriptOperations::LightSwitchOff(int32_t light) { Rows().LightSwitchOff(light); }
void CGameScriptOperations::EmitterRestart(int32_t emitterIndex) { Rows().EmitterRestart(emitterIndex); }
// Still makes the call into the table instead of returning at once, as do the three operations
// after it, so these rows must be callable too.
void CGameScriptOperations::ScriptNop112() { Rows().ScriptNop112(); }
void CGameScriptOperations::ScriptNop113() { Rows().ScriptNop113(); }
void CGameScriptOperations::ScriptNop594() { Rows().ScriptNop594(); }
void CGameScriptOperations::ScriptNop595() { Rows().ScriptNop595(); }

// ---- Cameras, screen and player view ----

void CGameScriptOperations::CameraStartShake(float amplitude, float delay, float duration, int32_t camera) {
    Rows().CameraStartShake(amplitude, delay, duration, camera);
}
void CGameScriptOperations::CameraResetAll() { Rows().CameraResetAll(); }
void CGameScriptOperations::CameraReset(int32_t camera) { Rows().CameraReset(camera); }
void CGameScriptOperations::CameraSetActive(int32_t camera) { Rows().CameraSetActive(camera); }
// The array parameter is really a pointer, so its 4 is not enforced: the caller must supply four
// readable floats. They are not copied here, only the address is passed on.
void CGameScriptOperations::OverlaySpriteAdd(int32_t sprite, const float rectangle[4], float seconds) {
    Rows().OverlaySpriteAdd(sprite, rectangle, seconds);
}
// The camera is a float here, while CameraReset and CameraSetActive take an integer; keep the type
// when moving values between them.
void CGameScriptOperations::UnitCameraEffect(int32_t unit, float strength, float camera) {
    Rows().UnitCameraEffect(unit, strength, camera);
}
// The word is handed over as given and not reduced to 0 or 1, so a caller's 2 reaches the row as
// 2.
void CGameScriptOperations::PlayerSetControl(int32_t on) { Rows().PlayerSetControl(on); }
void CGameScriptOperations::PlayerSetUnit(int32_t unit) { Rows().PlayerSetUnit(unit); }
void CGameScriptOperations::ScreenNoiseOn() { Rows().ScreenNoiseOn(); }
void CGameScriptOperations::ScreenNoiseOff() { Rows().ScreenNoiseOff(); }
// The time is a float but the colours are integers, passed in red, green, blue order without
// clamping. ScreenFadeIn and ScreenFadeOut share this argument order.
void CGameScriptOperations::ScreenFlash(float ms, int32_t red, int32_t green, int32_t blue) {
    Rows().ScreenFlash(ms, red, green, blue);
}
void CGameScriptOperations::ScreenFadeIn(float ms, int32_t red, int32_t green, int32_t blue) {
    Rows().ScreenFadeIn(ms, red, green, blue);
}
void CGameScriptOperations::ScreenFadeOut(float ms, int32_t red, int32_t green, int32_t blue) {
    Rows().ScreenFadeOut(ms, red, green, blue);
}
void CGameScriptOperations::PlayerAttachToUnit(int32_t unit) { Rows().PlayerAttachToUnit(unit); }
void CGameScriptOperations::PlayerDetachFromUnit(int32_t unit) { Rows().PlayerDetachFromUnit(unit); }
// The path travels as a float; whole numbers up to 16777216 are held exactly, so an ordinary index
// passed by a caller is not altered.
void CGameScriptOperations::CameraPlayPlayerPath(float path) { Rows().CameraPlayPlayerPath(path); }

// ---- Objects, soldiers, units ----

void CGameScriptOperations::DoorMove(int32_t door, float amount) { Rows().DoorMove(door, amount); }
void CGameScriptOperations::HLOPlayModelAnim(int32_t hlo, CAnim* anim, int32_t frame) {
    // Only the animation needs converting; the frame is not compared with the animation's length
    // here.
    Rows().HLOPlayModelAnim(hlo, ToScript(anim), frame);
}
void CGameScriptOperations::HLOEnableModel(int32_t hlo) { Rows().HLOEnableModel(hlo); }
void CGameScriptOperations::HLODisableModel(int32_t hlo) { Rows().HLODisableModel(hlo); }
void CGameScriptOperations::UnitAimAtWaypoint(int32_t hlo, int32_t waypoint, int32_t ms) {
    // The time becomes unsigned, so a negative one would turn into a very long time: -1 ms becomes
    // 4294967295 ms.
    Rows().UnitAimAtWaypoint(hlo, waypoint, static_cast<uint32_t>(ms));
}
void CGameScriptOperations::FeatureDynamicsUnfreeze(int32_t hlo) { Rows().FeatureDynamicsUnfreeze(hlo); }
void CGameScriptOperations::HLOActivate(int32_t hlo) { Rows().HLOActivate(hlo); }
void CGameScriptOperations::HLODeactivate(int32_t hlo) { Rows().HLODeactivate(hlo); }
void CGameScriptOperations::UnitKill(int32_t hlo) { Rows().UnitKill(hlo); }
void CGameScriptOperations::UnitSetWaypoint(int32_t unit, int32_t waypoint) { Rows().UnitSetWaypoint(unit, waypoint); }
void CGameScriptOperations::UnitSetWord(int32_t unit, int32_t value) { Rows().UnitSetWord(unit, value); }
// One of the few operations here that hand the row's answer back; the value is not interpreted or
// mapped on the way.
int32_t CGameScriptOperations::HLOGetType(int32_t hlo) { return Rows().HLOGetType(hlo); }
void CGameScriptOperations::UnitTeleportToWaypoint(int32_t unit, int32_t waypoint) {
    Rows().UnitTeleportToWaypoint(unit, waypoint);
}
void CGameScriptOperations::UnitSetRotationIfUnit(int32_t unit, int32_t waypoint) {
    Rows().UnitSetRotationIfUnit(unit, waypoint);
}
void CGameScriptOperations::UnitEnableDamage(int32_t unit) { Rows().UnitEnableDamage(unit); }
void CGameScriptOperations::UnitDisableDamage(int32_t unit) { Rows().UnitDisableDamage(unit); }
void CGameScriptOperations::UnitSetScriptFlagOn(int32_t unit) { Rows().UnitSetScriptFlagOn(unit); }
void CGameScriptOperations::UnitSetScriptFlagOff(int32_t unit) { Rows().UnitSetScriptFlagOff(unit); }
void CGameScriptOperations::UnitLookAt(int32_t unit, int32_t target) { Rows().UnitLookAt(unit, target); }
void CGameScriptOperations::UnitTurnToFace(int32_t unit, float x, float y, float z) {
    // The row takes a position as one pointer, so the three coordinates are packed in x, y, z
    // order: 1, 2, 3 become position[0] = 1, position[1] = 2, position[2] = 3. The array is gone
    // when this method returns, so the row must not keep its address.
    const float position[3] = {x, y, z};
    Rows().UnitTurnToFace(unit, position);
}
void CGameScriptOperations::UnitAttack(int32_t unit, int32_t target) { Rows().UnitAttack(unit, target); }
void CGameScriptOperations::UnitStartDistracted(int32_t unit, int32_t priority) {
    Rows().UnitStartDistracted(unit, priority);
}
void CGameScriptOperations::UnitEndDistracted(int32_t unit) { Rows().UnitEndDistracted(unit); }
// Each mode has a row of its own instead of a mode argument, and the four stand in the order 2, 3,
// 1, 0; match them by name, not by position.
void CGameScriptOperations::UnitSetDistractedMode2(int32_t unit) { Rows().UnitSetDistractedMode2(unit); }
void CGameScriptOperations::UnitSetDistractedMode3(int32_t unit) { Rows().UnitSetDistractedMode3(unit); }
void CGameScriptOperations::UnitSetDistractedMode1(int32_t unit) { Rows().UnitSetDistractedMode1(unit); }
void CGameScriptOperations::UnitSetDistractedMode0(int32_t unit) { Rows().UnitSetDistractedMode0(unit); }
void CGameScriptOperations::UnitGoCrawl(int32_t unit) { Rows().UnitGoCrawl(unit); }
void CGameScriptOperations::UnitGoKneel(int32_t unit) { Rows().UnitGoKneel(unit); }
void CGameScriptOperations::UnitTakePose(int32_t unit) { Rows().UnitTakePose(unit); }
void CGameScriptOperations::UnitLeavePose(int32_t unit) { Rows().UnitLeavePose(unit); }
void CGameScriptOperations::UnitSetExperienceLevel(int32_t unit, int32_t level) {
    // The level is not limited here, so any bound on it has to come from the caller or the row.
    Rows().UnitSetExperienceLevel(unit, level);
}
void CGameScriptOperations::GruntBoardVehicle(int32_t unit, int32_t vehicle) { Rows().GruntBoardVehicle(unit, vehicle); }
void CGameScriptOperations::GruntSelectItemByName(int32_t unit, const char* item) {
    // The item goes as the caller's own text pointer, neither copied nor tested for null here;
    // GruntTakeItem and GruntDropItem pass theirs the same way.
    Rows().GruntSelectItemByName(unit, item);
}
void CGameScriptOperations::GruntTakeItem(int32_t unit, const char* item) { Rows().GruntTakeItem(unit, item); }
void CGameScriptOperations::GruntDropItem(int32_t unit, const char* item) { Rows().GruntDropItem(unit, item); }
void CGameScriptOperations::GruntMountLadder(int32_t unit) { Rows().GruntMountLadder(unit); }
void CGameScriptOperations::UnitActionIfReady(int32_t unit) { Rows().UnitActionIfReady(unit); }
// The row's answer is returned unchanged, as it is in UnitQueryB and GruntQuery.
int32_t CGameScriptOperations::UnitQueryA(int32_t unit) { return Rows().UnitQueryA(unit); }
int32_t CGameScriptOperations::UnitQueryB(int32_t unit) { return Rows().UnitQueryB(unit); }
void CGameScriptOperations::GruntPutAwayItem(int32_t unit) { Rows().GruntPutAwayItem(unit); }
// Takes no unit, so nothing in the call limits it to one soldier; DetectionMonitorClearFlag is its
// counterpart.
void CGameScriptOperations::DetectionMonitorSetFlag() { Rows().DetectionMonitorSetFlag(); }
void CGameScriptOperations::DetectionMonitorClearFlag() { Rows().DetectionMonitorClearFlag(); }
void CGameScriptOperations::UnitAttackFor(int32_t unit, int32_t target, int32_t mode) {
    Rows().UnitAttackFor(unit, target, mode);
}
void CGameScriptOperations::UnitKillWithAction(int32_t unit, int32_t action) { Rows().UnitKillWithAction(unit, action); }
void CGameScriptOperations::UnitFaceUnit(int32_t unit, int32_t target, int32_t point) {
    Rows().UnitFaceUnit(unit, target, point);
}
int32_t CGameScriptOperations::GruntQuery(int32_t unit) { return Rows().GruntQuery(unit); }
void CGameScriptOperations::GruntBoardVehicleSeat(int32_t unit, int32_t vehicle, int32_t seat) {
    // Unlike GruntBoardVehicle, this names the seat; the number is passed on without a check that
    // the vehicle has such a seat.
    Rows().GruntBoardVehicleSeat(unit, vehicle, seat);
}
void CGameScriptOperations::GruntExitVehicle(int32_t unit) { Rows().GruntExitVehicle(unit); }
void CGameScriptOperations::UnitSetPartner(int32_t unit, int32_t other, int32_t value) {
    Rows().UnitSetPartner(unit, other, value);
}
void CGameScriptOperations::VehicleSetValue(int32_t vehicle, float value) { Rows().VehicleSetValue(vehicle, value); }
void CGameScriptOperations::VehicleSetDriving(int32_t vehicle, int32_t on) { Rows().VehicleSetDriving(vehicle, on); }
// Loops or repeats are not handled here: this and UnitPlayCustomAnimOnce differ only in the row
// they call.
void CGameScriptOperations::UnitPlayCustomAnim(int32_t unit, CAnim* anim) { Rows().UnitPlayCustomAnim(unit, ToScript(anim)); }
void CGameScriptOperations::UnitResetCounter(int32_t unit) { Rows().UnitResetCounter(unit); }
void CGameScriptOperations::UnitPlayCustomAnimOnce(int32_t unit, CAnim* anim) {
    Rows().UnitPlayCustomAnimOnce(unit, ToScript(anim));
}
void CGameScriptOperations::UnitEngage(int32_t unit, int32_t target) { Rows().UnitEngage(unit, target); }
void CGameScriptOperations::UnitDisengage(int32_t unit) { Rows().UnitDisengage(unit); }
void CGameScriptOperations::GruntSetFaceAnim(int32_t unit, CTmKeyAnim* keyAnim) {
    // Key animations have their own handle type, distinct from the CAnim one used by the custom
    // animations above; ToScript picks the conversion from the pointer's type.
    Rows().GruntSetFaceAnim(unit, ToScript(keyAnim));
}

// ---- Game-wide words and movies ----

void CGameScriptOperations::SetMovieSystemFlag() { Rows().SetMovieSystemFlag(); }
void CGameScriptOperations::SetMovieSystemFlagB() { Rows().SetMovieSystemFlagB(); }
void CGameScriptOperations::AnimTableSetValue(int32_t value) { Rows().AnimTableSetValue(value); }
// Passes the movie alone, while the two ending operations below also need the scene.
void CGameScriptOperations::MovieRemoveTimer(CEMovie* movie) { Rows().MovieRemoveTimer(ToScript(movie)); }
void CGameScriptOperations::MovieEnd(CEMovie* movie, CEMovieScene* scene) {
    // Both pointers are converted separately and keep their order, movie first and then scene.
    Rows().MovieEnd(ToScript(movie), ToScript(scene));
}
void CGameScriptOperations::MovieEndCallback(CEMovie* movie, CEMovieScene* scene) {
    // Takes the same pair as MovieEnd but reaches a different row, so the two calls are not
    // interchangeable.
    Rows().MovieEndCallback(ToScript(movie), ToScript(scene));
}
