/*
 * Stands in for the script operations by writing them down instead of carrying them out: an
 * operation formats one text line, its own name followed by its arguments, and Record appends it
 * to calls in the order the calls came. Loads return made-up pointers whose names are kept in
 * names, so that a later operation given such a pointer logs the file it came from. Sound ids come
 * from a list of the names asked for so far. Other results are fixed or come from a member, so
 * nothing here depends on a loaded world.
 */
#include "tests/support/RecordingScriptOperations.h"

#include <cstdarg>
#include <cstdio>

#include "media/cutscene/EMovie.h"
#include "world/EnvInstance.h"

// The arguments are variadic, so each must match its specifier exactly. Strings have to arrive as
// plain char pointers, which is why callers pass NameOf(...).c_str() and not the std::string
// itself.
void CRecordingScriptOperations::Record(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // The size limit cuts a long line to 511 characters plus the terminator. A very long file name
    // therefore shortens the logged line and does not overrun the buffer.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The entry must hold its own copy of the text, since line is gone when the function returns.
    calls.emplace_back(line);
}

// Null reads "0", and a pointer that names does not hold reads "?", so an unexpected pointer shows
// up in the log without being read. After AnimLoad("walk.anm"), passing the result to
// UnitPlayCustomAnim for unit 7 logs "UnitPlayCustomAnim 7 anim:walk.anm". The string is returned
// by value and lives to the end of the calling Record statement, long enough for its c_str().
std::string CRecordingScriptOperations::NameOf(const void* pointer) const {
    if (pointer == nullptr) return "0";
    // A find, unlike operator[], adds no empty entry for an unknown pointer, and it is allowed in
    // a const method.
    const auto found = names.find(pointer);
    return found != names.end() ? found->second : std::string("?");
}

// Loads hand out distinct addresses that name the file (never dereferenced).
const void* CRecordingScriptOperations::Handle(const char* kind, const char* file) {
    // A load without a file name answers null and registers nothing, so the result later reads "0"
    // in the log.
    if (file == nullptr || file[0] == '\0') return nullptr;
    // The stored 0 has no meaning; only the element's address is used. Each load adds an element,
    // so loading one file twice gives two different pointers that share the same name.
    handles.push_back(0);
    // The address is both the result and the key in names, so handles must be a container that
    // leaves its elements in place when push_back grows it. If they moved, pointers already given
    // out would dangle, and a reused address could take over another file's name.
    const void* handle = &handles.back();
    names[handle] = std::string(kind) + ":" + file;
    return handle;
}

// The request is logged before the lookup, even when the name is null or empty and the id is 0.
// Null is swapped for an empty text because %s must not be given a null pointer.
int32_t CRecordingScriptOperations::SoundGetId(const char* name) {
    Record("SoundGetId %s", name ? name : "");
    return SoundIdOf(name);
}
// Shares its numbering with SoundGetId: the same name gets the same id through either, and only
// the logged operation name tells them apart.
int32_t CRecordingScriptOperations::SoundGetIdAny(const char* name) {
    Record("SoundGetIdAny %s", name ? name : "");
    return SoundIdOf(name);
}
// Answers 0 for any id, and does not check that the id was ever given out by a sound lookup.
int32_t CRecordingScriptOperations::SoundPlaySample(int32_t sampleId) {
    Record("SoundPlaySample %d", sampleId);
    return 0;
}
// The counter goes up before it is returned, so successive calls get successive numbers.
// SoundReleaseEmitter2 only logs and leaves the counter alone, so a released number is not handed
// out again by the next start.
uint32_t CRecordingScriptOperations::SoundStartSampleEmitter(int32_t sampleId) {
    Record("SoundStartSampleEmitter %d", sampleId);
    return ++lastEmitter;
}
void CRecordingScriptOperations::SoundReleaseEmitter2(uint32_t emitter) {
    Record("SoundReleaseEmitter2 %u", emitter);
}
void CRecordingScriptOperations::SoundPlayMusicSampleA(int32_t sampleId) {
    Record("SoundPlayMusicSampleA %d", sampleId);
}
void CRecordingScriptOperations::SoundPlayMusicSampleB(int32_t sampleId) {
    Record("SoundPlayMusicSampleB %d", sampleId);
}
void CRecordingScriptOperations::SoundStopMusic() {
    Record("SoundStopMusic");
}
// The casts only fit the placeholder's address to the return type; no CAnim exists behind it. It
// serves as a key for NameOf, and the log line for the load itself shows the bare file name
// without the "anim:" prefix.
CAnim* CRecordingScriptOperations::AnimLoad(const char* file) {
    Record("AnimLoad %s", file ? file : "");
    return static_cast<CAnim*>(const_cast<void*>(Handle("anim", file)));
}
// The "keyanim" prefix keeps these apart from AnimLoad's handles in later lines, even when both
// loaded the same file name.
CTmKeyAnim* CRecordingScriptOperations::KeyAnimLoad(const char* file) {
    Record("KeyAnimLoad %s", file ? file : "");
    return static_cast<CTmKeyAnim*>(const_cast<void*>(Handle("keyanim", file)));
}
// Floats are logged with %g, which gives up to six significant digits and drops trailing zeros: a
// range of 20.0f reads "20" and 12.5f reads "12.5". Expected lines must be written that way. No
// load here registers a sound bank, so bank reads "0" for null and "?" otherwise, unless names was
// given an entry from elsewhere.
int32_t CRecordingScriptOperations::UnitSay(int32_t unit, int32_t soundId, CSoundBank* bank, float range, CTmKeyAnim* face) {
    Record("UnitSay %d %d %s %g %s", unit, soundId, NameOf(bank).c_str(), static_cast<double>(range), NameOf(face).c_str());
    return 0;
}
// Takes no range, so its line has four values where UnitSay has five.
int32_t CRecordingScriptOperations::UnitSayFlat(int32_t unit, int32_t soundId, CSoundBank* bank, CTmKeyAnim* face) {
    Record("UnitSayFlat %d %d %s %s", unit, soundId, NameOf(bank).c_str(), NameOf(face).c_str());
    return 0;
}
int32_t CRecordingScriptOperations::UnitSpeak(int32_t unit, int32_t soundId, CSoundBank* bank, float range, CTmKeyAnim* face) {
    Record("UnitSpeak %d %d %s %g %s", unit, soundId, NameOf(bank).c_str(), static_cast<double>(range), NameOf(face).c_str());
    return 0;
}
int32_t CRecordingScriptOperations::UnitSpeakFlat(int32_t unit, int32_t soundId, CSoundBank* bank, CTmKeyAnim* face) {
    Record("UnitSpeakFlat %d %d %s %s", unit, soundId, NameOf(bank).c_str(), NameOf(face).c_str());
    return 0;
}
// The value is logged as given, with no wrapping or clamping: 25.5f reads "SkySetTimeOfDay 25.5".
void CRecordingScriptOperations::SkySetTimeOfDay(float hours) {
    Record("SkySetTimeOfDay %g", static_cast<double>(hours));
}
void CRecordingScriptOperations::SkySetTimeRate(float rate) {
    Record("SkySetTimeRate %g", static_cast<double>(rate));
}
void CRecordingScriptOperations::ClockSetTimeScale(float scale) {
    Record("ClockSetTimeScale %g", static_cast<double>(scale));
}
void CRecordingScriptOperations::EnvFadeFogA(int32_t distance, float duration) {
    Record("EnvFadeFogA %d %g", distance, static_cast<double>(duration));
}
void CRecordingScriptOperations::EnvFadeFogB(int32_t distance, float duration) {
    Record("EnvFadeFogB %d %g", distance, static_cast<double>(duration));
}
void CRecordingScriptOperations::RegionAddEffect(int32_t region, int32_t ms, int32_t count, int32_t kind) {
    Record("RegionAddEffect %d %d %d %d", region, ms, count, kind);
}
void CRecordingScriptOperations::SetEffectParams(float red, float green, float blue, float alpha) {
    Record("SetEffectParams %g %g %g %g", static_cast<double>(red), static_cast<double>(green), static_cast<double>(blue), static_cast<double>(alpha));
}
void CRecordingScriptOperations::BlastAtWaypoint(int32_t waypoint, float radius, float damage, int32_t kind) {
    Record("BlastAtWaypoint %d %g %g %d", waypoint, static_cast<double>(radius), static_cast<double>(damage), kind);
}
// The instance is looked up by address and never read, so any pointer value will do; one that is
// not in names reads "?".
void CRecordingScriptOperations::EnvInstanceEnable(CEnvInstance* instance) {
    Record("EnvInstanceEnable %s", NameOf(instance).c_str());
}
void CRecordingScriptOperations::EnvInstanceDisable(CEnvInstance* instance) {
    Record("EnvInstanceDisable %s", NameOf(instance).c_str());
}
void CRecordingScriptOperations::LightSwitchOn(int32_t light) {
    Record("LightSwitchOn %d", light);
}
void CRecordingScriptOperations::LightSwitchOff(int32_t light) {
    Record("LightSwitchOff %d", light);
}
void CRecordingScriptOperations::EmitterRestart(int32_t emitterIndex) {
    Record("EmitterRestart %d", emitterIndex);
}
// These operations take no arguments but still leave a line, so that a test can see that and when
// they were called.
void CRecordingScriptOperations::ScriptNop112() {
    Record("ScriptNop112");
}
void CRecordingScriptOperations::ScriptNop113() {
    Record("ScriptNop113");
}
void CRecordingScriptOperations::ScriptNop594() {
    Record("ScriptNop594");
}
void CRecordingScriptOperations::ScriptNop595() {
    Record("ScriptNop595");
}
void CRecordingScriptOperations::CameraStartShake(float amplitude, float delay, float duration, int32_t camera) {
    Record("CameraStartShake %g %g %g %d", static_cast<double>(amplitude), static_cast<double>(delay), static_cast<double>(duration), camera);
}
void CRecordingScriptOperations::CameraResetAll() {
    Record("CameraResetAll");
}
void CRecordingScriptOperations::CameraReset(int32_t camera) {
    Record("CameraReset %d", camera);
}
void CRecordingScriptOperations::CameraSetActive(int32_t camera) {
    Record("CameraSetActive %d", camera);
}
// The rectangle parameter is really a pointer, and four floats are read from it without a null
// check, so the caller must pass a full array. They are logged in array order, between the sprite
// and the seconds.
void CRecordingScriptOperations::OverlaySpriteAdd(int32_t sprite, const float rectangle[4], float seconds) {
    Record("OverlaySpriteAdd %d %g %g %g %g %g", sprite, static_cast<double>(rectangle[0]), static_cast<double>(rectangle[1]), static_cast<double>(rectangle[2]), static_cast<double>(rectangle[3]), static_cast<double>(seconds));
}
// Here camera is a float and needs %g, unlike the integer camera of CameraReset; 2.0f still reads
// "2".
void CRecordingScriptOperations::UnitCameraEffect(int32_t unit, float strength, float camera) {
    Record("UnitCameraEffect %d %g %g", unit, static_cast<double>(strength), static_cast<double>(camera));
}
void CRecordingScriptOperations::PlayerSetControl(int32_t on) {
    Record("PlayerSetControl %d", on);
}
void CRecordingScriptOperations::PlayerSetUnit(int32_t unit) {
    Record("PlayerSetUnit %d", unit);
}
void CRecordingScriptOperations::ScreenNoiseOn() {
    Record("ScreenNoiseOn");
}
void CRecordingScriptOperations::ScreenNoiseOff() {
    Record("ScreenNoiseOff");
}
// The time comes first and is a float, while the colour parts are integers, so the specifiers
// cannot be reordered without the arguments.
void CRecordingScriptOperations::ScreenFlash(float ms, int32_t red, int32_t green, int32_t blue) {
    Record("ScreenFlash %g %d %d %d", static_cast<double>(ms), red, green, blue);
}
void CRecordingScriptOperations::ScreenFadeIn(float ms, int32_t red, int32_t green, int32_t blue) {
    Record("ScreenFadeIn %g %d %d %d", static_cast<double>(ms), red, green, blue);
}
void CRecordingScriptOperations::ScreenFadeOut(float ms, int32_t red, int32_t green, int32_t blue) {
    Record("ScreenFadeOut %g %d %d %d", static_cast<double>(ms), red, green, blue);
}
void CRecordingScriptOperations::PlayerAttachToUnit(int32_t unit) {
    Record("PlayerAttachToUnit %d", unit);
}
void CRecordingScriptOperations::PlayerDetachFromUnit(int32_t unit) {
    Record("PlayerDetachFromUnit %d", unit);
}
void CRecordingScriptOperations::CameraPlayPlayerPath(float path) {
    Record("CameraPlayPlayerPath %g", static_cast<double>(path));
}
void CRecordingScriptOperations::DoorMove(int32_t door, float amount) {
    Record("DoorMove %d %g", door, static_cast<double>(amount));
}
// An animation from AnimLoad reads as its file: "HLOPlayModelAnim 12 anim:door.anm 0".
void CRecordingScriptOperations::HLOPlayModelAnim(int32_t hlo, CAnim* anim, int32_t frame) {
    Record("HLOPlayModelAnim %d %s %d", hlo, NameOf(anim).c_str(), frame);
}
void CRecordingScriptOperations::HLOEnableModel(int32_t hlo) {
    Record("HLOEnableModel %d", hlo);
}
void CRecordingScriptOperations::HLODisableModel(int32_t hlo) {
    Record("HLODisableModel %d", hlo);
}
void CRecordingScriptOperations::UnitAimAtWaypoint(int32_t hlo, int32_t waypoint, int32_t ms) {
    Record("UnitAimAtWaypoint %d %d %d", hlo, waypoint, ms);
}
void CRecordingScriptOperations::FeatureDynamicsUnfreeze(int32_t hlo) {
    Record("FeatureDynamicsUnfreeze %d", hlo);
}
void CRecordingScriptOperations::HLOActivate(int32_t hlo) {
    Record("HLOActivate %d", hlo);
}
void CRecordingScriptOperations::HLODeactivate(int32_t hlo) {
    Record("HLODeactivate %d", hlo);
}
void CRecordingScriptOperations::UnitKill(int32_t hlo) {
    Record("UnitKill %d", hlo);
}
void CRecordingScriptOperations::UnitSetWaypoint(int32_t unit, int32_t waypoint) {
    Record("UnitSetWaypoint %d %d", unit, waypoint);
}
void CRecordingScriptOperations::UnitSetWord(int32_t unit, int32_t value) {
    Record("UnitSetWord %d %d", unit, value);
}
// Answers the hloType member whatever object is asked about, so changing it changes the type of
// all objects at once.
int32_t CRecordingScriptOperations::HLOGetType(int32_t hlo) {
    Record("HLOGetType %d", hlo);
    return hloType;
}
void CRecordingScriptOperations::UnitTeleportToWaypoint(int32_t unit, int32_t waypoint) {
    Record("UnitTeleportToWaypoint %d %d", unit, waypoint);
}
void CRecordingScriptOperations::UnitSetRotationIfUnit(int32_t unit, int32_t waypoint) {
    Record("UnitSetRotationIfUnit %d %d", unit, waypoint);
}
void CRecordingScriptOperations::UnitEnableDamage(int32_t unit) {
    Record("UnitEnableDamage %d", unit);
}
void CRecordingScriptOperations::UnitDisableDamage(int32_t unit) {
    Record("UnitDisableDamage %d", unit);
}
void CRecordingScriptOperations::UnitSetScriptFlagOn(int32_t unit) {
    Record("UnitSetScriptFlagOn %d", unit);
}
void CRecordingScriptOperations::UnitSetScriptFlagOff(int32_t unit) {
    Record("UnitSetScriptFlagOff %d", unit);
}
void CRecordingScriptOperations::UnitLookAt(int32_t unit, int32_t target) {
    Record("UnitLookAt %d %d", unit, target);
}
void CRecordingScriptOperations::UnitTurnToFace(int32_t unit, float x, float y, float z) {
    Record("UnitTurnToFace %d %g %g %g", unit, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
}
void CRecordingScriptOperations::UnitAttack(int32_t unit, int32_t target) {
    Record("UnitAttack %d %d", unit, target);
}
void CRecordingScriptOperations::UnitStartDistracted(int32_t unit, int32_t priority) {
    Record("UnitStartDistracted %d %d", unit, priority);
}
void CRecordingScriptOperations::UnitEndDistracted(int32_t unit) {
    Record("UnitEndDistracted %d", unit);
}
void CRecordingScriptOperations::UnitSetDistractedMode2(int32_t unit) {
    Record("UnitSetDistractedMode2 %d", unit);
}
void CRecordingScriptOperations::UnitSetDistractedMode3(int32_t unit) {
    Record("UnitSetDistractedMode3 %d", unit);
}
void CRecordingScriptOperations::UnitSetDistractedMode1(int32_t unit) {
    Record("UnitSetDistractedMode1 %d", unit);
}
void CRecordingScriptOperations::UnitSetDistractedMode0(int32_t unit) {
    Record("UnitSetDistractedMode0 %d", unit);
}
void CRecordingScriptOperations::UnitGoCrawl(int32_t unit) {
    Record("UnitGoCrawl %d", unit);
}
void CRecordingScriptOperations::UnitGoKneel(int32_t unit) {
    Record("UnitGoKneel %d", unit);
}
void CRecordingScriptOperations::UnitTakePose(int32_t unit) {
    Record("UnitTakePose %d", unit);
}
void CRecordingScriptOperations::UnitLeavePose(int32_t unit) {
    Record("UnitLeavePose %d", unit);
}
void CRecordingScriptOperations::UnitSetExperienceLevel(int32_t unit, int32_t level) {
    Record("UnitSetExperienceLevel %d %d", unit, level);
}
void CRecordingScriptOperations::GruntBoardVehicle(int32_t unit, int32_t vehicle) {
    Record("GruntBoardVehicle %d %d", unit, vehicle);
}
// A null item and an empty one log the same line, which ends in the space after the unit number.
void CRecordingScriptOperations::GruntSelectItemByName(int32_t unit, const char* item) {
    Record("GruntSelectItemByName %d %s", unit, item ? item : "");
}
void CRecordingScriptOperations::GruntTakeItem(int32_t unit, const char* item) {
    Record("GruntTakeItem %d %s", unit, item ? item : "");
}
void CRecordingScriptOperations::GruntDropItem(int32_t unit, const char* item) {
    Record("GruntDropItem %d %s", unit, item ? item : "");
}
void CRecordingScriptOperations::GruntMountLadder(int32_t unit) {
    Record("GruntMountLadder %d", unit);
}
void CRecordingScriptOperations::UnitActionIfReady(int32_t unit) {
    Record("UnitActionIfReady %d", unit);
}
// The fixed 0 means a script that branches on this answer takes the same branch each time.
int32_t CRecordingScriptOperations::UnitQueryA(int32_t unit) {
    Record("UnitQueryA %d", unit);
    return 0;
}
int32_t CRecordingScriptOperations::UnitQueryB(int32_t unit) {
    Record("UnitQueryB %d", unit);
    return 0;
}
void CRecordingScriptOperations::GruntPutAwayItem(int32_t unit) {
    Record("GruntPutAwayItem %d", unit);
}
void CRecordingScriptOperations::DetectionMonitorSetFlag() {
    Record("DetectionMonitorSetFlag");
}
void CRecordingScriptOperations::DetectionMonitorClearFlag() {
    Record("DetectionMonitorClearFlag");
}
void CRecordingScriptOperations::UnitAttackFor(int32_t unit, int32_t target, int32_t mode) {
    Record("UnitAttackFor %d %d %d", unit, target, mode);
}
void CRecordingScriptOperations::UnitKillWithAction(int32_t unit, int32_t action) {
    Record("UnitKillWithAction %d %d", unit, action);
}
void CRecordingScriptOperations::UnitFaceUnit(int32_t unit, int32_t target, int32_t point) {
    Record("UnitFaceUnit %d %d %d", unit, target, point);
}
int32_t CRecordingScriptOperations::GruntQuery(int32_t unit) {
    Record("GruntQuery %d", unit);
    return 0;
}
void CRecordingScriptOperations::GruntBoardVehicleSeat(int32_t unit, int32_t vehicle, int32_t seat) {
    Record("GruntBoardVehicleSeat %d %d %d", unit, vehicle, seat);
}
void CRecordingScriptOperations::GruntExitVehicle(int32_t unit) {
    Record("GruntExitVehicle %d", unit);
}
void CRecordingScriptOperations::UnitSetPartner(int32_t unit, int32_t other, int32_t value) {
    Record("UnitSetPartner %d %d %d", unit, other, value);
}
void CRecordingScriptOperations::VehicleSetValue(int32_t vehicle, float value) {
    Record("VehicleSetValue %d %g", vehicle, static_cast<double>(value));
}
void CRecordingScriptOperations::VehicleSetDriving(int32_t vehicle, int32_t on) {
    Record("VehicleSetDriving %d %d", vehicle, on);
}
void CRecordingScriptOperations::UnitPlayCustomAnim(int32_t unit, CAnim* anim) {
    Record("UnitPlayCustomAnim %d %s", unit, NameOf(anim).c_str());
}
void CRecordingScriptOperations::UnitResetCounter(int32_t unit) {
    Record("UnitResetCounter %d", unit);
}
void CRecordingScriptOperations::UnitPlayCustomAnimOnce(int32_t unit, CAnim* anim) {
    Record("UnitPlayCustomAnimOnce %d %s", unit, NameOf(anim).c_str());
}
void CRecordingScriptOperations::UnitEngage(int32_t unit, int32_t target) {
    Record("UnitEngage %d %d", unit, target);
}
void CRecordingScriptOperations::UnitDisengage(int32_t unit) {
    Record("UnitDisengage %d", unit);
}
// Null reads "0", which tells a call that passes no animation from one with an unknown pointer,
// "?".
void CRecordingScriptOperations::GruntSetFaceAnim(int32_t unit, CTmKeyAnim* keyAnim) {
    Record("GruntSetFaceAnim %d %s", unit, NameOf(keyAnim).c_str());
}
void CRecordingScriptOperations::SetMovieSystemFlag() {
    Record("SetMovieSystemFlag");
}
void CRecordingScriptOperations::SetMovieSystemFlagB() {
    Record("SetMovieSystemFlagB");
}
void CRecordingScriptOperations::AnimTableSetValue(int32_t value) {
    Record("AnimTableSetValue %d", value);
}
// Unlike animations, a movie is read for its own name, so a pointer that is not null must point to
// a live CEMovie; a made-up address would be dereferenced here.
void CRecordingScriptOperations::MovieRemoveTimer(CEMovie* movie) {
    Record("MovieRemoveTimer %s", movie ? movie->name : "0");
}
// Movie and scene are checked for null separately, so either can read "0" while the other shows
// its name.
void CRecordingScriptOperations::MovieEnd(CEMovie* movie, CEMovieScene* scene) {
    Record("MovieEnd %s %s", movie ? movie->name : "0", scene ? scene->name : "0");
}
void CRecordingScriptOperations::MovieEndCallback(CEMovie* movie, CEMovieScene* scene) {
    Record("MovieEndCallback %s %s", movie ? movie->name : "0", scene ? scene->name : "0");
}
void CRecordingScriptOperations::ClearGameMovieWord() {
    Record("ClearGameMovieWord");
}

// Ids are positions in soundNames plus one, which keeps 0 free for a null or empty name. Asking
// for "horn", "bell" and "horn" again gives 1, 2 and 1.
int32_t CRecordingScriptOperations::SoundIdOf(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    // The comparison is exact, so names that differ only in case get separate ids.
    for (size_t i = 0; i < soundNames.size(); ++i)
        if (soundNames[i] == name) return static_cast<int32_t>(i + 1);
    soundNames.emplace_back(name);
    // The size after the append equals the new name's index plus one, matching what the search
    // above returns for it next time. The numbering holds only while soundNames is neither
    // reordered nor shortened.
    return static_cast<int32_t>(soundNames.size());
}
