/*
 * Carries out the events of in-engine movies. An allocator copies an event's parsed arguments into
 * parameters that the event owns, a resolve step turns a scene name into a scene, and an execute
 * function later reads the parameters back and calls the matching script operation. Two tables tie
 * this together: one binds the functions to the event numbers, the other lists the argument kinds
 * in the order in which the allocators index them. A change to an event's arguments therefore has
 * to be made in its descriptor row, its allocator and its execute function together.
 */
#include "media/cutscene/MovieEvents.h"

#include <cmath>

#include "Core/DebugMessage.h"
#include "media/cutscene/EMovie.h"
#include "player/GameScriptOperations.h"
#include "player/ScriptOperations.h"
#include "shell/TimerPool.h"

namespace movieevents {

// Read in place of the parameters of an event that has none, so the execute functions can look at
// fields without a null test and find the defaults.
const MovieEventParams kNoParams;

// Assigning the new object frees the parameters the event had before. An allocator that builds on
// another must therefore not call this a second time, or the fields already filled in would be
// lost.
MovieEventParams& NewParams(CEMovieEvent* event) {
    event->params = std::make_unique<MovieEventParams>();
    return *event->params;
}

// Returns a reference to the event's own parameters, not a copy, so it holds only while the event
// keeps them. The item itself must not be null; its event may be.
const MovieEventParams& P(const MovieEventItem* item) {
    return item->event != nullptr && item->event->params ? *item->event->params : kNoParams;
}

// A null at any link of the chain gives null, so an event not yet placed in a track can be asked
// too.
CEMovieScene* SceneOf(const CEMovieEvent* event) {
    return event != nullptr && event->track != nullptr ? event->track->scene : nullptr;
}

// Goes from event to track to scene to movie. The callers decide what a missing movie means:
// starting a scene and finishing a movie return 0, while the sound events carry on with a null
// bank or a key of 0.
CEMovie* MovieOf(const CEMovieEvent* event) {
    const CEMovieScene* scene = SceneOf(event);
    return scene != nullptr ? scene->movie : nullptr;
}

// A duration in seconds as whole milliseconds (the fraction dropped). A duration beyond what the
// field holds holds the field's limit, so a very long effect stays long; no number gives 0.
int32_t Ms(float seconds) {
    // For example 1.5 seconds gives 1500 and 0.0019 gives 1.
    const float ms = seconds * 1000.0f;
    // A float holds 2^31 exactly but not INT32_MAX, which would round up to it. Testing against
    // 2^31 with >= therefore catches every value that the cast below could not represent.
    constexpr float kLimit = 2147483648.0f;  // 2^31
    // Not-a-number fails both range tests below and would reach the cast, whose result is then
    // undefined, so it has to be caught first.
    if (std::isnan(ms)) return 0;
    if (ms >= kLimit) return INT32_MAX;
    if (ms <= -kLimit) return INT32_MIN;
    return static_cast<int32_t>(ms);
}

// Colours are packed with alpha in the top byte, then red, green and blue: 0x80FF4020 gives alpha
// 128, red 255, green 64 and blue 32.
int32_t Red(int32_t colour) { return (colour >> 16) & 0xFF; }
int32_t Green(int32_t colour) { return (colour >> 8) & 0xFF; }
int32_t Blue(int32_t colour) { return colour & 0xFF; }
// The mask matters most here: with alpha 128 or more the packed number is negative, and the right
// shift fills the upper bits with ones.
int32_t Alpha(int32_t colour) { return (colour >> 24) & 0xFF; }

CScriptOperations& Ops() { return ScriptOperations(); }

// ---- Allocators ----

void MSI_Scene_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).text = a[0].sceneName; }
// Empties the name but leaves the parameters with the event, which frees them when it is destroyed
// or given new ones. The test covers an event whose allocator never ran.
void MSI_Scene_Free(CEMovieEvent* e) {
    if (e->params) e->params->text.clear();
}
// The lookup is kept apart from the allocator because an event may name a scene that comes later
// in the file, so it needs the movie's scenes to have been read.
void MSI_Scene_Resolve(CEMovie* movie, CEMovieEvent* e) {
    if (!e->params) return;
    e->params->scene = movie->FindScene(e->params->text.c_str());
    // The null pointer stays in the parameters, and ExecActivateScene returns 0 when it finds it;
    // the report here is the place where the wrong name shows.
    if (e->params->scene == nullptr)
        DebugMessage("Movie \"%s\": ME_ACTIVATESCENE names scene \"%s\", which the movie lacks; the event does nothing",
                     movie->name, e->params->text.c_str());
}
// Serves the events whose one operand is an object. The id is kept rather than a pointer, and the
// operations are given that id when the event runs.
void MSI_Hlo_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).hlo = a[0].hloId; }
// The slots follow the descriptor rows that use this allocator: the object in a[0], the waypoint
// in a[1]. Two further allocators call it and add a third argument.
void MSI_HloWaypoint_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.waypoint = a[1].waypoint;
}
void MSI_HloWaypointInertia_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    // Runs first because it creates the parameters; the line after it then adds to the same
    // object.
    MSI_HloWaypoint_Alloc(e, a);
    e->params->value = a[2].noInertia;
}
// The duration stays in seconds here; ExecFeatureSetRotation turns it into milliseconds.
void MSI_HloWaypointDuration_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MSI_HloWaypoint_Alloc(e, a);
    e->params->duration = a[2].duration;
}
// The animation is loaded by name now, so the event has the loaded one at hand when its time
// comes.
void MSI_HloAnim_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.anim = Ops().AnimLoad(a[1].animName);
}
void MSI_HloAnimHold_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MSI_HloAnim_Alloc(e, a);
    e->params->value = a[2].holdLastFrame;
}
// The general field value carries the play count, which ExecObjectPlayAnim passes on as its last
// argument. What value means depends on the allocator, so an execute function must be paired with
// the right one in the table.
void MSI_HloAnimCount_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MSI_HloAnim_Alloc(e, a);
    e->params->value = a[2].count;
}
// Key animations have their own loader and their own field, apart from the body animations in
// anim; ExecGruntPlayKeyAnim reads this one.
void MSI_HloKeyAnim_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.keyAnim = Ops().KeyAnimLoad(a[1].keyAnimName);
}
// Shared by the plain and the streamed actor sound, whose descriptor rows list the same four
// arguments: object, sound event, position flag and key animation.
void MSI_HloSoundEventHasPositionKeyAnim_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.soundEventId = a[1].soundEventId;
    p.hasPosition = a[2].hasPosition;
    // The key animation is optional: an empty name leaves the pointer null without asking the
    // loader, and the sound then plays with none.
    p.keyAnim = a[3].keyAnimName[0] != '\0' ? Ops().KeyAnimLoad(a[3].keyAnimName) : nullptr;
}
// The item name is copied into the event's own string, so the argument array need not outlive this
// call.
void MSI_HloString_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.text = a[1].itemName;
}
// As with a scene name, the text alone is emptied; the object id and the parameters remain.
void MSI_HloString_Free(CEMovieEvent* e) {
    if (e->params) e->params->text.clear();
}
// The order of the two objects matters, since both slots are of the same kind: the first is the
// one that acts and the second its target, as in UnitLookAt(hlo, second).
void MSI_HloHlo_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.second = a[1].hloId;
}
// The joint comes as its number in the symbol table registered for the reader, where JOINT_HEAD is
// 21 and JOINT_ROOT is 0.
void MSI_HloHloJoint_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MSI_HloHlo_Alloc(e, a);
    e->params->value = a[2].joint;
}
// The third slot is a plain count in the descriptor; ExecFlyingVehicleFire keeps its low 8 bits.
void MSI_HloHloWeapon_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MSI_HloHlo_Alloc(e, a);
    e->params->value = a[2].count;
}
// The descriptor names a seat but no vehicle: the seat is taken from its argument and the
// vehicle is none.
void MSI_HloHloVehiclePos_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.second = -1;
    p.value = a[1].vehiclePosition;
}
void MSI_HloPos_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    // Each coordinate has a slot of its own and, within it, sits at the index of its axis: y is
    // element 1 of a[2], not of a[1]. Using one index for both would pick up the wrong element.
    p.position[0] = a[1].position[0];
    p.position[1] = a[2].position[1];
    p.position[2] = a[3].position[2];
}
// The speed is kept as the file gives it, and ExecSetVehicleThrottle hands it on unscaled.
void MSI_HloSpeed_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.speed = a[1].speed;
}
// The level comes as its number in the experience table, where EL_ROOKIE is 0 and EL_VETERAN is 4.
void MSI_HloExplevel_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.value = a[1].experienceLevel;
}
// The kill type travels in value to ExecGruntKill, which makes it the second argument of
// UnitKillWithAction.
void MSI_HloKilltype_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.value = a[1].killType;
}
// The priority travels in value to ExecUnitTakeControl.
void MSI_HloPriority_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.value = a[1].priority;
}
// Both numbers are kept in the file's units. ExecShakeVehicle does the scaling, by 100 for the
// distance and to milliseconds for the duration.
void MSI_HloDistanceDuration_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hlo = a[0].hloId;
    p.distance = a[1].distance;
    p.duration = a[2].duration;
}
// Seconds, as in the file; the camera pan converts them when it runs.
void MSI_Duration_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).duration = a[0].duration; }
// Fits the flash and the two screen fades, which list the duration before the colour. The fog and
// sky colour rows of the descriptor table list them the other way round, so this allocator would
// not fit those.
void MSI_DurationColour_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.duration = a[0].duration;
    p.colour = a[1].colour;
}
// Serves the MEVAR_COLOUR argument of the satellite event and the MEVAR_RGBACOLOUR one of the dust
// event alike, as both are taken from the same field.
void MSI_Colour_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).colour = a[0].colour; }
void MSI_Camera_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).camera = a[0].camera; }
void MSI_Light_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).light = a[0].light; }
void MSI_Instance_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).instance = a[0].instance; }
// The name becomes a sound id here, so the event plays by number.
void MSI_Sound_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).soundId = Ops().SoundGetId(a[0].soundName); }
// The two streamed events look their names up with SoundGetIdAny, where the sample events use
// SoundGetId. Keep the pairing in the table, since an allocator decides which lookup an event
// gets.
void MSI_StreamSound_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    NewParams(e).soundId = Ops().SoundGetIdAny(a[0].soundName);
}
// The duration is the time the looped sound is to last; ExecPlayLoopedSound makes a timer delay of
// it.
void MSI_SoundDuration_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.soundId = Ops().SoundGetId(a[0].soundName);
    p.duration = a[1].duration;
}
// Holds the real seconds an hour is to take. Zero and negative numbers are accepted here and
// refused by PositiveSeconds when the event runs.
void MSI_Seconds_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).seconds = a[0].seconds; }
// Hours and minutes are kept apart and joined in ExecSetTimeOfDay, which also wraps them into one
// day.
void MSI_HoursMinutes_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.hours = a[0].hours;
    p.minutes = a[1].minutes;
}
// For the two fog events the count is a distance, which FogDistance multiplies by 100 when the
// event runs.
void MSI_CountDuration_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.value = a[0].count;
    p.duration = a[1].duration;
}
// For the camera shake, which passes the distance on unscaled, unlike the vehicle shake.
void MSI_DistanceDuration_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.distance = a[0].distance;
    p.duration = a[1].duration;
}
// The slots are those of the descriptor row: region, duration, count, particle. The lines below
// fill the fields in another order, so go by the index and not by the position of the line.
void MSI_RegionParticleCountDuration_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.region = a[0].region;
    p.particleKind = a[3].particleKind;
    p.value = a[2].count;
    p.duration = a[1].duration;
}
// The emitter's position in the emitter manager's table, kept to 8 bits; -1 when the manager does
// not hold it (reported by the reader; the event then does nothing).
void MSI_ParticleEmitter_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    // The sign is tested before the mask because -1 & 0xFF is 255, which would look like a real
    // position. A position of 261 is kept as 5.
    NewParams(e).emitter = a[0].particleEmitter >= 0 ? (a[0].particleEmitter & 0xFF) : -1;
}
// The descriptor calls the third argument a width, and it becomes the blast radius. It is scaled
// here, not at execution: 2.5 in the file is stored as 250.
void MSI_Explosion_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.explosionType = a[0].explosionType;
    p.waypoint = a[1].waypoint;
    p.radius = a[2].width * 100.0f;
}
// Takes six arguments: sprite, x, y, width, height and seconds. As with the world position, x is
// element 0 of its slot and y is element 1 of the next.
void MSI_OverlaySprite_Alloc(CEMovieEvent* e, const MovieEventArg* a) {
    MovieEventParams& p = NewParams(e);
    p.effectSprite = a[0].effectSprite;
    p.position[0] = a[1].position[0];
    p.position[1] = a[2].position[1];
    p.width = a[3].width;
    p.height = a[4].height;
    p.seconds = a[5].seconds;
}
// The state comes as the reader found it, and ExecSetMovieFinishState passes it on unchanged.
void MSI_MovementState_Alloc(CEMovieEvent* e, const MovieEventArg* a) { NewParams(e).movementState = a[0].movementState; }

// ---- Execute functions ----

// Scene starts nest when a scene's first events start other scenes; a cycle of such scenes
// would never end, so the nesting is bounded.
int g_sceneStartDepth = 0;
// The depth is tested before it is raised, so eight starts may be nested and the ninth is refused.
constexpr int kMaxSceneStartDepth = 8;

// Start runs the new scene's events due at 0 before it returns, so this function can be entered
// again from within its own call. It also makes the new scene the movie's current one; the tracks
// of the scene that asked are not stopped here.
int ExecActivateScene(MovieEventItem* item) {
    CEMovie* movie = MovieOf(item->event);
    CEMovieScene* scene = P(item).scene;
    // Covers a scene name that was not found as well as an event outside a movie; 0 tells that
    // nothing was started.
    if (movie == nullptr || scene == nullptr) return 0;
    if (g_sceneStartDepth >= kMaxSceneStartDepth) {
        DebugMessage("Movie \"%s\": scenes start each other at their first events without end; \"%s\" not started",
                     movie->name, scene->name);
        return 0;
    }
    // Raised before the call and lowered after it with no return between, so the depth is back at
    // its old value once the outermost start ends.
    ++g_sceneStartDepth;
    // The scene runs on the movie's clock and takes its start time from it, so the new scene's
    // event times count from now and not from the start of the movie.
    scene->Start(movie->clock);
    --g_sceneStartDepth;
    return 1;
}
int ExecStartUnitMove(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    Ops().UnitSetWaypoint(p.hlo, p.waypoint);
    // The waypoint is set first; an object of type 0 is then also set driving, while the others
    // get the waypoint alone.
    if (Ops().HLOGetType(p.hlo) == 0) Ops().VehicleSetDriving(p.hlo, 1);
    return 1;
}
int ExecPlayAnim(MovieEventItem* item) { Ops().UnitPlayCustomAnim(P(item).hlo, P(item).anim); return 1; }
// Stopping uses the same operation as playing, with a null animation.
int ExecStopAnim(MovieEventItem* item) { Ops().UnitPlayCustomAnim(P(item).hlo, nullptr); return 1; }
int ExecSetPosition(MovieEventItem* item) { Ops().UnitTeleportToWaypoint(P(item).hlo, P(item).waypoint); return 1; }
int ExecSetRotation(MovieEventItem* item) { Ops().UnitSetRotationIfUnit(P(item).hlo, P(item).waypoint); return 1; }
// Places and turns the object from one waypoint, with the same two calls as the separate position
// and rotation events.
int ExecSetPositionRotation(MovieEventItem* item) {
    Ops().UnitTeleportToWaypoint(P(item).hlo, P(item).waypoint);
    Ops().UnitSetRotationIfUnit(P(item).hlo, P(item).waypoint);
    return 1;
}
// The file gives seconds; the screen effects take milliseconds.
int ExecFlashScreen(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    // Going through Ms drops fractions of a millisecond and turns a duration that is not a number
    // into 0: 0.25 seconds is passed as 250. The alpha byte of the colour is not used.
    Ops().ScreenFlash(static_cast<float>(Ms(p.duration)), Red(p.colour), Green(p.colour), Blue(p.colour));
    return 1;
}
// Up means that the picture comes in: this is ScreenFadeIn, and ExecFadeScreenDown is its
// counterpart with ScreenFadeOut.
int ExecFadeScreenUp(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    Ops().ScreenFadeIn(static_cast<float>(Ms(p.duration)), Red(p.colour), Green(p.colour), Blue(p.colour));
    return 1;
}
int ExecFadeScreenDown(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    Ops().ScreenFadeOut(static_cast<float>(Ms(p.duration)), Red(p.colour), Green(p.colour), Blue(p.colour));
    return 1;
}
int ExecHeadCamOn(MovieEventItem* item) { Ops().PlayerAttachToUnit(P(item).hlo); return 1; }
// Detaching takes the unit's id as well, so the line in the movie file has to name the unit again.
int ExecHeadCamOff(MovieEventItem* item) { Ops().PlayerDetachFromUnit(P(item).hlo); return 1; }
int ExecActivateCamera(MovieEventItem* item) { Ops().CameraSetActive(P(item).camera); return 1; }
// Ends the movie from one of its own events. The scene is found before the stop, because both ways
// of ending below pass it on.
int ExecMovieFinish(MovieEventItem* item) {
    CEMovie* movie = MovieOf(item->event);
    CEMovieScene* scene = SceneOf(item->event);
    if (movie == nullptr) return 0;
    // Taken before Stop, so that the choice below does not depend on what Stop does to the movie.
    const int32_t flags = movie->flags;
    movie->Stop();
    // With flag 0x4 this function undoes the movie's hold on the game itself: timer, cameras,
    // screen noise, detection monitor and player control. Without it, none of these is touched
    // here and the end callback alone is run.
    if (flags & 0x4) {
        Ops().MovieRemoveTimer(movie);
        Ops().CameraSetActive(0);
        Ops().CameraResetAll();
        Ops().ScreenNoiseOff();
        Ops().DetectionMonitorSetFlag();
        Ops().PlayerSetControl(1);
        // Comes last, so the cameras and the player's control have been given back by the time the
        // end is announced.
        Ops().MovieEnd(movie, scene);
    } else {
        Ops().MovieEndCallback(movie, scene);
    }
    return 1;
}
// A waypoint of -1 stands for none, which ends the move begun by ExecStartUnitMove.
int ExecStopUnitMove(MovieEventItem* item) { Ops().UnitSetWaypoint(P(item).hlo, -1); return 1; }
// The AI flag (the detection monitor's) chooses between the distracted modes and the poses.
int ExecGruntCrawl(MovieEventItem* item) {
    // The four pose events crawl, kneel, walk and run use the distracted modes 0, 1, 2 and 3 in
    // that order. The word is read when the event runs, so the same event can act differently
    // later in the level.
    if (g_scriptGameWords.detectionMonitor) Ops().UnitSetDistractedMode0(P(item).hlo);
    else Ops().UnitLeavePose(P(item).hlo);
    return 1;
}
int ExecGruntKneel(MovieEventItem* item) {
    if (g_scriptGameWords.detectionMonitor) Ops().UnitSetDistractedMode1(P(item).hlo);
    else Ops().UnitTakePose(P(item).hlo);
    return 1;
}
int ExecGruntWalk(MovieEventItem* item) {
    if (g_scriptGameWords.detectionMonitor) Ops().UnitSetDistractedMode2(P(item).hlo);
    else Ops().UnitGoKneel(P(item).hlo);
    return 1;
}
int ExecGruntRun(MovieEventItem* item) {
    if (g_scriptGameWords.detectionMonitor) Ops().UnitSetDistractedMode3(P(item).hlo);
    else Ops().UnitGoCrawl(P(item).hlo);
    return 1;
}
// The letterbox events work through the screen noise switch. ExecMovieFinish turns the same switch
// off for a movie with flag 0x4, so a letterbox left on ends with such a movie.
int ExecEnableLetterbox(MovieEventItem*) { Ops().ScreenNoiseOn(); return 1; }
int ExecDisableLetterbox(MovieEventItem*) { Ops().ScreenNoiseOff(); return 1; }
// The item events hand over the name itself when they run; unlike a sound or an animation, the
// item is not looked up by the allocator.
int ExecGruntRemoveItem(MovieEventItem* item) { Ops().GruntTakeItem(P(item).hlo, P(item).text.c_str()); return 1; }
int ExecGruntDropItem(MovieEventItem* item) { Ops().GruntDropItem(P(item).hlo, P(item).text.c_str()); return 1; }
int ExecGruntSetCurrItem(MovieEventItem* item) { Ops().GruntSelectItemByName(P(item).hlo, P(item).text.c_str()); return 1; }
int ExecUnitActivate(MovieEventItem* item) { Ops().HLOActivate(P(item).hlo); return 1; }
int ExecUnitDeactivate(MovieEventItem* item) { Ops().HLODeactivate(P(item).hlo); return 1; }
int ExecUnitKill(MovieEventItem* item) { Ops().UnitKill(P(item).hlo); return 1; }
// Plays the id that MSI_Sound_Alloc found; the event holds nothing to stop the sound with.
int ExecPlaySound(MovieEventItem* item) { Ops().SoundPlaySample(P(item).soundId); return 1; }
int ExecRegionParticles(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    // The operation takes the duration before the count: 2 seconds and a count of 50 are passed as
    // 2000, 50.
    Ops().RegionAddEffect(p.region, Ms(p.duration), p.value, p.particleKind);
    return 1;
}
int ExecGruntMountLadder(MovieEventItem* item) { Ops().GruntMountLadder(P(item).hlo); return 1; }
int ExecGruntJumpOffLadder(MovieEventItem* item) { Ops().UnitActionIfReady(P(item).hlo); return 1; }
int ExecGruntClimbUpLadder(MovieEventItem* item) { Ops().UnitQueryA(P(item).hlo); return 1; }
int ExecGruntClimbDownLadder(MovieEventItem* item) { Ops().UnitQueryB(P(item).hlo); return 1; }
int ExecGruntPutAwayItem(MovieEventItem* item) { Ops().GruntPutAwayItem(P(item).hlo); return 1; }
// Acts on the detection monitor as a whole, so the event names no unit; ExecEnableUnitAI is the
// one for a single unit.
int ExecEnableAI(MovieEventItem*) { Ops().DetectionMonitorSetFlag(); return 1; }
// A movie with flag 0x4 sets the flag again in ExecMovieFinish, so this lasts no longer than such
// a movie that ends by its finish event.
int ExecDisableAI(MovieEventItem*) { Ops().DetectionMonitorClearFlag(); return 1; }
// The hours wrap into 0..24 with a remainder (a huge value would otherwise take for ever).
int ExecSetTimeOfDay(MovieEventItem* item) {
    // Minutes count as parts of an hour: 13 hours and 30 minutes give 13.5.
    float t = P(item).hours + P(item).minutes / 60.0f;
    // Tested before the remainder, because fmod of an infinity is not a number and would be passed
    // on to the sky.
    if (!std::isfinite(t)) {
        DebugMessage("ME_SETTIMEOFDAY: the time is no number; nothing set");
        return 0;
    }
    // 25.5 becomes 1.5. The remainder keeps the sign of the time, so -1 stays -1 here and the next
    // line makes 23 of it.
    t = std::fmod(t, 24.0f);
    if (t < 0.0f) t += 24.0f;
    Ops().SkySetTimeOfDay(t);
    return 1;
}
// The rates divide an hour by the seconds: 0 or less is refused.
bool PositiveSeconds(const char* name, float seconds) {
    // Not-a-number fails this test too, so it is refused along with zero and negatives, and the
    // divisions in the two callers stay well defined.
    if (seconds > 0.0f) return true;
    DebugMessage("%s: %g seconds is no speed; nothing set", name, static_cast<double>(seconds));
    return false;
}
int ExecSetSpeedOfDay(MovieEventItem* item) {
    if (!PositiveSeconds("ME_SETSPEEDOFDAY", P(item).seconds)) return 0;
    // The rate is how many times faster than real time the day runs: an hour in 60 seconds gives
    // 60, and 3600 seconds give 1.
    Ops().SkySetTimeRate(3600.0f / P(item).seconds);
    return 1;
}
// The second argument of DoorMove is where the door goes: 1 for open, and 0 in ExecDoorClose for
// shut.
int ExecDoorOpen(MovieEventItem* item) { Ops().DoorMove(P(item).hlo, 1.0f); return 1; }
int ExecDoorClose(MovieEventItem* item) { Ops().DoorMove(P(item).hlo, 0.0f); return 1; }
int ExecSetSpeedOfTime(MovieEventItem* item) {
    if (!PositiveSeconds("ME_SETSPEEDOFTIME", P(item).seconds)) return 0;
    // The same conversion as for the day, applied to the time scale of the clock: 3600 gives 1 and
    // 7200 gives 0.5.
    Ops().ClockSetTimeScale(3600.0f / P(item).seconds);
    return 1;
}
int ExecSetPlayerHlo(MovieEventItem* item) { Ops().PlayerSetUnit(P(item).hlo); return 1; }
// The id comes from MSI_StreamSound_Alloc. This event and the looped one differ only in the
// operation they call.
int ExecStreamSound(MovieEventItem* item) { Ops().SoundPlayMusicSampleA(P(item).soundId); return 1; }
int ExecStreamLoopedSound(MovieEventItem* item) { Ops().SoundPlayMusicSampleB(P(item).soundId); return 1; }
// Takes no sound, so the same event serves after a plain and after a looped stream.
int ExecStopStreamSound(MovieEventItem*) { Ops().SoundStopMusic(); return 1; }
// A looping emitter for the event's duration: a keyed, protected one-shot timer of the movie
// releases it.
int ExecPlayLoopedSound(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    const uint32_t emitter = Ops().SoundStartSampleEmitter(p.soundId);
    if (g_pTimerManager == nullptr) return 1;
    const CEMovie* movie = MovieOf(item->event);
    TimerRequest request;
    request.callback = &MovieReleaseLoopedSound;
    // The emitter's handle travels in the timer's first parameter, which is where
    // MovieReleaseLoopedSound reads it.
    request.parameters[0] = emitter;
    request.flags = TF_PROTECTED | TF_ONESHOT | TF_KEYED;
    // The key marks the timer as belonging to this movie; an event without a movie uses 0.
    request.key = movie != nullptr ? static_cast<uint32_t>(movie->timerKey) : 0;
    const int32_t ms = Ms(p.duration);
    // Negative durations become 0. Cast directly, -1 would turn into a delay of 4294967295
    // milliseconds, about 49 days.
    request.delay = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    g_pTimerManager->AddTimer(request);
    return 1;
}
// Resets the one camera named, whereas the end of a movie and ExecRestoreGameCamera reset them
// all.
int ExecResetCamera(MovieEventItem* item) { Ops().CameraReset(P(item).camera); return 1; }
int ExecPlayerDamageEnable(MovieEventItem*) { Ops().SetMovieSystemFlagB(); return 1; }
int ExecPlayerDamageDisable(MovieEventItem*) { Ops().SetMovieSystemFlag(); return 1; }
// As the movie files know them: the enable row disables and the disable row enables.
int ExecUnitDamageEnable(MovieEventItem* item) { Ops().UnitDisableDamage(P(item).hlo); return 1; }
int ExecUnitDamageDisable(MovieEventItem* item) { Ops().UnitEnableDamage(P(item).hlo); return 1; }
int ExecDisableObjRender(MovieEventItem* item) { Ops().HLODisableModel(P(item).hlo); return 1; }
int ExecEnableObjRender(MovieEventItem* item) { Ops().HLOEnableModel(P(item).hlo); return 1; }
// Switches the script flag of one unit; the detection monitor behind ExecEnableAI is left alone.
int ExecEnableUnitAI(MovieEventItem* item) { Ops().UnitSetScriptFlagOn(P(item).hlo); return 1; }
int ExecDisableUnitAI(MovieEventItem* item) { Ops().UnitSetScriptFlagOff(P(item).hlo); return 1; }
// The product is formed in 64 bits because a 32-bit signed overflow is undefined. A count of 30
// gives 3000; counts beyond 21474836 no longer fit the result and wrap in the cast.
int32_t FogDistance(int32_t count) { return static_cast<int32_t>(static_cast<int64_t>(count) * 100); }
// The duration is passed as the file gives it, in seconds, unlike the screen effects, which are
// given milliseconds.
int ExecFadeNearFogDist(MovieEventItem* item) { Ops().EnvFadeFogA(FogDistance(P(item).value), P(item).duration); return 1; }
int ExecFadeFarFogDist(MovieEventItem* item) { Ops().EnvFadeFogB(FogDistance(P(item).value), P(item).duration); return 1; }
// The first object of the line turns to the second; the allocator keeps them in that order.
int ExecUnitLookAtObject(MovieEventItem* item) { Ops().UnitLookAt(P(item).hlo, P(item).second); return 1; }
int ExecUnitLookAtPosition(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    // The point is passed in the units of the file, without the factor of 100 that the fog,
    // explosion and vehicle shake numbers get.
    Ops().UnitTurnToFace(p.hlo, p.position[0], p.position[1], p.position[2]);
    return 1;
}
int ExecUnitAimAtObject(MovieEventItem* item) { Ops().UnitAttack(P(item).hlo, P(item).second); return 1; }
int ExecUnitStopAim(MovieEventItem* item) { Ops().UnitResetCounter(P(item).hlo); return 1; }
int ExecUnitTrackObject(MovieEventItem* item) { Ops().UnitEngage(P(item).hlo, P(item).second); return 1; }
int ExecUnitStopTracking(MovieEventItem* item) { Ops().UnitDisengage(P(item).hlo); return 1; }
int ExecGruntEmbarkVehicle(MovieEventItem* item) { Ops().GruntBoardVehicle(P(item).hlo, P(item).second); return 1; }
int ExecGruntEmbarkPos(MovieEventItem* item) {
    // The second argument is the -1 that the allocator wrote for the vehicle; the seat number in
    // value is what the movie file supplies.
    Ops().GruntBoardVehicleSeat(P(item).hlo, P(item).second, P(item).value);
    return 1;
}
int ExecGruntDisembark(MovieEventItem* item) { Ops().GruntExitVehicle(P(item).hlo); return 1; }
int ExecGruntPlayAnimOnce(MovieEventItem* item) { Ops().UnitPlayCustomAnimOnce(P(item).hlo, P(item).anim); return 1; }
int ExecNightVisionOn(MovieEventItem*) { Ops().ScriptNop594(); return 1; }
int ExecNightVisionOff(MovieEventItem*) { Ops().ScriptNop595(); return 1; }
// The speed goes through as read, with neither scaling nor limits applied here.
int ExecSetVehicleThrottle(MovieEventItem* item) { Ops().VehicleSetValue(P(item).hlo, P(item).speed); return 1; }
int ExecSetMovieFinishState(MovieEventItem* item) { Ops().AnimTableSetValue(P(item).movementState); return 1; }
// The third argument is the count stored by MSI_HloAnimCount_Alloc.
int ExecObjectPlayAnim(MovieEventItem* item) { Ops().HLOPlayModelAnim(P(item).hlo, P(item).anim, P(item).value); return 1; }
// A null animation with a count of 0 stops the one playing, so the event needs no animation name
// in the file.
int ExecObjectStopAnim(MovieEventItem* item) { Ops().HLOPlayModelAnim(P(item).hlo, nullptr, 0); return 1; }
int ExecInstanceDeactivate(MovieEventItem* item) { Ops().EnvInstanceDisable(P(item).instance); return 1; }
int ExecInstanceActivate(MovieEventItem* item) { Ops().EnvInstanceEnable(P(item).instance); return 1; }
int ExecTriggerParticleEmitter(MovieEventItem* item) {
    // Stops the allocator's -1 before it can reach EmitterRestart as a position.
    if (P(item).emitter < 0) return 0;
    Ops().EmitterRestart(P(item).emitter);
    return 1;
}
int ExecCameraShake(MovieEventItem* item) {
    // A shake of 1.5 seconds is passed as 1500; the distance is passed as read, and the second
    // number is fixed at 0.
    Ops().CameraStartShake(P(item).distance, 0.0f, static_cast<float>(Ms(P(item).duration)), 0);
    return 1;
}
int ExecZoomHeadCamIn(MovieEventItem*) { Ops().ScriptNop112(); return 1; }
int ExecZoomHeadCamOut(MovieEventItem*) { Ops().ScriptNop113(); return 1; }
int ExecShakeVehicle(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    // Here the distance is multiplied by 100, so 0.5 in the file is passed as 50, while
    // ExecCameraShake leaves it alone.
    Ops().UnitCameraEffect(p.hlo, p.distance * 100.0f, static_cast<float>(Ms(p.duration)));
    return 1;
}
// Milliseconds again, as for the screen effects: a pan of 2 seconds is passed as 2000.
int ExecCameraPanToGame(MovieEventItem* item) { Ops().CameraPlayPlayerPath(static_cast<float>(Ms(P(item).duration))); return 1; }
// The number comes from the experience table, so EL_ELITE is passed as 9.
int ExecGruntSetExpLevel(MovieEventItem* item) { Ops().UnitSetExperienceLevel(P(item).hlo, P(item).value); return 1; }
int ExecSwitchOnLight(MovieEventItem* item) { Ops().LightSwitchOn(P(item).light); return 1; }
int ExecSwitchOffLight(MovieEventItem* item) { Ops().LightSwitchOff(P(item).light); return 1; }
int ExecUnitAimAtGrunt(MovieEventItem* item) { Ops().UnitAttackFor(P(item).hlo, P(item).second, P(item).value); return 1; }
int ExecUnitLookAtGrunt(MovieEventItem* item) { Ops().UnitFaceUnit(P(item).hlo, P(item).second, P(item).value); return 1; }
int ExecGruntReload(MovieEventItem* item) { Ops().GruntQuery(P(item).hlo); return 1; }
// The rectangle in screen fractions {left, right, top, bottom}, the top above the bottom.
int ExecDisplayOverlaySprite(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    const float x = p.position[0];
    const float y = p.position[1];
    // The file measures y upwards from the bottom of the screen, and 1 - y turns that into a
    // distance from the top. With x 0.1, y 0.2, width 0.3 and height 0.25 the rectangle is 0.1,
    // 0.4, 0.55, 0.8.
    const float rectangle[4] = {x, x + p.width, (1.0f - y) - p.height, 1.0f - y};
    // The time on screen is passed in seconds, without the conversion by Ms.
    Ops().OverlaySpriteAdd(p.effectSprite, rectangle, p.seconds);
    return 1;
}
int ExecGruntKill(MovieEventItem* item) { Ops().UnitKillWithAction(P(item).hlo, P(item).value); return 1; }
// Bound to events that are accepted and count as done but have no effect, such as
// ME_SATELLITEACTIVATE. Some of those rows still have an allocator, so their arguments are stored
// all the same.
int ExecNothing(MovieEventItem*) { return 1; }
int ExecFlyingVehicleFire(MovieEventItem* item) {
    // The low 8 bits of the count are passed on: 3 stays 3, 259 also becomes 3, and -1 becomes
    // 255.
    Ops().UnitSetPartner(P(item).hlo, P(item).second, P(item).value & 0xFF);
    return 1;
}
int ExecSetDustColour(MovieEventItem* item) {
    const int32_t c = P(item).colour;
    // Brings a byte into the range 0 to 1: 255 gives 1 and 51 gives 0.2. Here alpha is used as
    // well, unlike in the screen flash and fades.
    const float scale = 1.0f / 255.0f;
    Ops().SetEffectParams(static_cast<float>(Red(c)) * scale, static_cast<float>(Green(c)) * scale,
                          static_cast<float>(Blue(c)) * scale, static_cast<float>(Alpha(c)) * scale);
    return 1;
}
int ExecExplosion(MovieEventItem* item) {
    // The radius was already multiplied by 100 in MSI_Explosion_Alloc and must not be scaled again
    // here.
    Ops().BlastAtWaypoint(P(item).waypoint, P(item).radius, 0.0f, P(item).explosionType);
    return 1;
}
// Sets the unit's word to 1; ExecClearAutopilot puts it back to 0 through the same operation.
int ExecSetAutopilot(MovieEventItem* item) { Ops().UnitSetWord(P(item).hlo, 1); return 1; }
int ExecClearAutopilot(MovieEventItem* item) { Ops().UnitSetWord(P(item).hlo, 0); return 1; }
// Gives the camera back while the movie goes on: the two camera calls are those of
// ExecMovieFinish, but the movie is not stopped and player control is left as it is.
int ExecRestoreGameCamera(MovieEventItem*) {
    Ops().ClearGameMovieWord();
    Ops().CameraSetActive(0);
    Ops().CameraResetAll();
    return 1;
}
// The priority read from the file is passed as the second argument; ExecUnitReleaseControl ends
// the state and needs the unit alone.
int ExecUnitTakeControl(MovieEventItem* item) { Ops().UnitStartDistracted(P(item).hlo, P(item).value); return 1; }
int ExecUnitReleaseControl(MovieEventItem* item) { Ops().UnitEndDistracted(P(item).hlo); return 1; }
int ExecSimpleDynUnfreeze(MovieEventItem* item) { Ops().FeatureDynamicsUnfreeze(P(item).hlo); return 1; }
int ExecFeatureSetRotation(MovieEventItem* item) {
    // The duration goes in as a whole number of milliseconds, without the cast back to float that
    // the screen effects need.
    Ops().UnitAimAtWaypoint(P(item).hlo, P(item).waypoint, Ms(P(item).duration));
    return 1;
}
int ExecGruntPlayKeyAnim(MovieEventItem* item) { Ops().GruntSetFaceAnim(P(item).hlo, P(item).keyAnim); return 1; }
// A null key animation ends the one set by ExecGruntPlayKeyAnim, as a null animation does for
// ExecStopAnim.
int ExecGruntStopKeyAnim(MovieEventItem* item) { Ops().GruntSetFaceAnim(P(item).hlo, nullptr); return 1; }
// The sound bank is held by the movie, not by the event, so it is looked up when the sound is
// played. An event without a movie gets null.
CSoundBank* BankOf(const MovieEventItem* item) {
    const CEMovie* movie = MovieOf(item->event);
    return movie != nullptr ? movie->soundBank : nullptr;
}
int ExecActorPlaySound(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    // Only the low 16 bits are the id passed on: 0x1002A becomes 0x2A.
    const int32_t id = p.soundEventId & 0xFFFF;
    // The position flag chooses the call: UnitSay takes a further number, fixed at 600, which the
    // flat variant does not have. The bank and the key animation, which may be null, go to both.
    if (p.hasPosition) Ops().UnitSay(p.hlo, id, BankOf(item), 600.0f, p.keyAnim);
    else Ops().UnitSayFlat(p.hlo, id, BankOf(item), p.keyAnim);
    return 1;
}
// Makes the same choice as ExecActorPlaySound from the same parameters, but through the UnitSpeak
// pair. A change to how the id or the flag is treated belongs in both functions.
int ExecActorPlaySoundStreamed(MovieEventItem* item) {
    const MovieEventParams& p = P(item);
    const int32_t id = p.soundEventId & 0xFFFF;
    if (p.hasPosition) Ops().UnitSpeak(p.hlo, id, BankOf(item), 600.0f, p.keyAnim);
    else Ops().UnitSpeakFlat(p.hlo, id, BankOf(item), p.keyAnim);
    return 1;
}

}  // namespace movieevents

// Runs when the timer set by ExecPlayLoopedSound expires and releases the emitter whose handle
// that function put in the first parameter. Other users of this callback must fill the same slot.
void MovieReleaseLoopedSound(TimerRecord* timer) {
    if (timer != nullptr) ScriptOperations().SoundReleaseEmitter2(timer->parameters[0]);
}

// One row for each event: number, name, then the execute, allocate, resolve and free functions.
// The numbers equal the row positions and follow the same order as MovieEventDescTable, so a new
// event needs a row at the same place in both. Rows such as ME_DISPLAYTEXT have a name but no
// functions. An allocator must suit both the descriptor's argument order and the fields its
// execute function reads. The row numbered -1 marks the end.
const MovieEventDef MovieEventTable[kMovieEventCount + 1] = {
    {0, "ME_NOP", nullptr, nullptr, nullptr, nullptr},
    {1, "ME_ACTIVATESCENE", &movieevents::ExecActivateScene, &movieevents::MSI_Scene_Alloc, &movieevents::MSI_Scene_Resolve, &movieevents::MSI_Scene_Free},
    {2, "ME_STARTUNITMOVE", &movieevents::ExecStartUnitMove, &movieevents::MSI_HloWaypointInertia_Alloc, nullptr, nullptr},
    {3, "ME_PLAYANIM", &movieevents::ExecPlayAnim, &movieevents::MSI_HloAnim_Alloc, nullptr, nullptr},
    {4, "ME_STOPANIM", &movieevents::ExecStopAnim, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {5, "ME_SETPOSITION", &movieevents::ExecSetPosition, &movieevents::MSI_HloWaypoint_Alloc, nullptr, nullptr},
    {6, "ME_SETROTATION", &movieevents::ExecSetRotation, &movieevents::MSI_HloWaypoint_Alloc, nullptr, nullptr},
    {7, "ME_SETPOSITIONROTATION", &movieevents::ExecSetPositionRotation, &movieevents::MSI_HloWaypoint_Alloc, nullptr, nullptr},
    {8, "ME_FLASHSCREEN", &movieevents::ExecFlashScreen, &movieevents::MSI_DurationColour_Alloc, nullptr, nullptr},
    {9, "ME_FADESCREENUP", &movieevents::ExecFadeScreenUp, &movieevents::MSI_DurationColour_Alloc, nullptr, nullptr},
    {10, "ME_FADESCREENDOWN", &movieevents::ExecFadeScreenDown, &movieevents::MSI_DurationColour_Alloc, nullptr, nullptr},
    {11, "ME_HEADCAMON", &movieevents::ExecHeadCamOn, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {12, "ME_HEADCAMOFF", &movieevents::ExecHeadCamOff, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {13, "ME_ACTIVATECAMERA", &movieevents::ExecActivateCamera, &movieevents::MSI_Camera_Alloc, nullptr, nullptr},
    {14, "ME_MOVIEFINISH", &movieevents::ExecMovieFinish, nullptr, nullptr, nullptr},
    {15, "ME_STOPUNITMOVE", &movieevents::ExecStopUnitMove, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {16, "ME_GRUNTCRAWL", &movieevents::ExecGruntCrawl, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {17, "ME_GRUNTKNEEL", &movieevents::ExecGruntKneel, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {18, "ME_GRUNTWALK", &movieevents::ExecGruntWalk, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {19, "ME_GRUNTRUN", &movieevents::ExecGruntRun, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {20, "ME_ENABLELETTERBOX", &movieevents::ExecEnableLetterbox, nullptr, nullptr, nullptr},
    {21, "ME_DISABLELETTERBOX", &movieevents::ExecDisableLetterbox, nullptr, nullptr, nullptr},
    {22, "ME_GRUNTREMOVEITEM", &movieevents::ExecGruntRemoveItem, &movieevents::MSI_HloString_Alloc, nullptr, &movieevents::MSI_HloString_Free},
    {23, "ME_GRUNTDROPITEM", &movieevents::ExecGruntDropItem, &movieevents::MSI_HloString_Alloc, nullptr, &movieevents::MSI_HloString_Free},
    {24, "ME_GRUNTSETCURRITEM", &movieevents::ExecGruntSetCurrItem, &movieevents::MSI_HloString_Alloc, nullptr, &movieevents::MSI_HloString_Free},
    {25, "ME_UNITACTIVATE", &movieevents::ExecUnitActivate, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {26, "ME_UNITDEACTIVATE", &movieevents::ExecUnitDeactivate, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {27, "ME_UNITKILL", &movieevents::ExecUnitKill, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {28, "ME_PLAYSOUND", &movieevents::ExecPlaySound, &movieevents::MSI_Sound_Alloc, nullptr, nullptr},
    {29, "ME_REGIONPARTICLES", &movieevents::ExecRegionParticles, &movieevents::MSI_RegionParticleCountDuration_Alloc, nullptr, nullptr},
    {30, "ME_GRUNTMOUNTLADDER", &movieevents::ExecGruntMountLadder, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {31, "ME_GRUNTJUMPOFFLADDER", &movieevents::ExecGruntJumpOffLadder, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {32, "ME_GRUNTCLIMBUPLADDER", &movieevents::ExecGruntClimbUpLadder, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {33, "ME_GRUNTCLIMBDOWNLADDER", &movieevents::ExecGruntClimbDownLadder, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {34, "ME_SHUTDOWN", nullptr, nullptr, nullptr, nullptr},
    {35, "ME_GRUNTPULLTRIGGER", &movieevents::ExecGruntPutAwayItem, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {36, "ME_GRUNTRELEASETRIGGER", &movieevents::ExecGruntPutAwayItem, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {37, "ME_ENABLEAI", &movieevents::ExecEnableAI, nullptr, nullptr, nullptr},
    {38, "ME_DISABLEAI", &movieevents::ExecDisableAI, nullptr, nullptr, nullptr},
    {39, "ME_SETTIMEOFDAY", &movieevents::ExecSetTimeOfDay, &movieevents::MSI_HoursMinutes_Alloc, nullptr, nullptr},
    {40, "ME_SETSPEEDOFDAY", &movieevents::ExecSetSpeedOfDay, &movieevents::MSI_Seconds_Alloc, nullptr, nullptr},
    {41, "ME_DOOROPEN", &movieevents::ExecDoorOpen, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {42, "ME_DOORCLOSE", &movieevents::ExecDoorClose, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {43, "ME_SETSPEEDOFTIME", &movieevents::ExecSetSpeedOfTime, &movieevents::MSI_Seconds_Alloc, nullptr, nullptr},
    {44, "ME_SETPLAYERHLO", &movieevents::ExecSetPlayerHlo, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {45, "ME_STREAMSOUND", &movieevents::ExecStreamSound, &movieevents::MSI_StreamSound_Alloc, nullptr, nullptr},
    {46, "ME_STREAMLOOPEDSOUND", &movieevents::ExecStreamLoopedSound, &movieevents::MSI_StreamSound_Alloc, nullptr, nullptr},
    {47, "ME_STOPSTREAMSOUND", &movieevents::ExecStopStreamSound, nullptr, nullptr, nullptr},
    {48, "ME_PLAYLOOPEDSOUND", &movieevents::ExecPlayLoopedSound, &movieevents::MSI_SoundDuration_Alloc, nullptr, nullptr},
    {49, "ME_RESETCAMERA", &movieevents::ExecResetCamera, &movieevents::MSI_Camera_Alloc, nullptr, nullptr},
    {50, "ME_PLAYERDAMAGEENABLE", &movieevents::ExecPlayerDamageEnable, nullptr, nullptr, nullptr},
    {51, "ME_PLAYERDAMAGEDISABLE", &movieevents::ExecPlayerDamageDisable, nullptr, nullptr, nullptr},
    {52, "ME_UNITDAMAGEENABLE", &movieevents::ExecUnitDamageEnable, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {53, "ME_UNITDAMAGEDISABLE", &movieevents::ExecUnitDamageDisable, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {54, "ME_DISABLEOBJRENDER", &movieevents::ExecDisableObjRender, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {55, "ME_ENABLEOBJRENDER", &movieevents::ExecEnableObjRender, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {56, "ME_ENABLEUNITAI", &movieevents::ExecEnableUnitAI, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {57, "ME_DISABLEUNITAI", &movieevents::ExecDisableUnitAI, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {58, "ME_DISPLAYTEXT", nullptr, nullptr, nullptr, nullptr},
    {59, "ME_FADEFOGCOLOUR", nullptr, nullptr, nullptr, nullptr},
    {60, "ME_FADESKY1COL", nullptr, nullptr, nullptr, nullptr},
    {61, "ME_FADESKY2COL", nullptr, nullptr, nullptr, nullptr},
    {62, "ME_FADENEARFOGDIST", &movieevents::ExecFadeNearFogDist, &movieevents::MSI_CountDuration_Alloc, nullptr, nullptr},
    {63, "ME_FADEFARFOGDIST", &movieevents::ExecFadeFarFogDist, &movieevents::MSI_CountDuration_Alloc, nullptr, nullptr},
    {64, "ME_UNITLOOKATOBJECT", &movieevents::ExecUnitLookAtObject, &movieevents::MSI_HloHlo_Alloc, nullptr, nullptr},
    {65, "ME_UNITLOOKATPOSITION", &movieevents::ExecUnitLookAtPosition, &movieevents::MSI_HloPos_Alloc, nullptr, nullptr},
    {66, "ME_UNITAIMATOBJECT", &movieevents::ExecUnitAimAtObject, &movieevents::MSI_HloHlo_Alloc, nullptr, nullptr},
    {67, "ME_UNITSTOPAIM", &movieevents::ExecUnitStopAim, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {68, "ME_UNITTRACKOBJECT", &movieevents::ExecUnitTrackObject, &movieevents::MSI_HloHlo_Alloc, nullptr, nullptr},
    {69, "ME_UNITSTOPTRACKING", &movieevents::ExecUnitStopTracking, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {70, "ME_GRUNTEMBARKVEHICLE", &movieevents::ExecGruntEmbarkVehicle, &movieevents::MSI_HloHlo_Alloc, nullptr, nullptr},
    {71, "ME_GRUNTEMBARKPOS", &movieevents::ExecGruntEmbarkPos, &movieevents::MSI_HloHloVehiclePos_Alloc, nullptr, nullptr},
    {72, "ME_GRUNTDISEMBARK", &movieevents::ExecGruntDisembark, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {73, "ME_GRUNTPLAYANIMONCE", &movieevents::ExecGruntPlayAnimOnce, &movieevents::MSI_HloAnimHold_Alloc, nullptr, nullptr},
    {74, "ME_NIGHTVISIONON", &movieevents::ExecNightVisionOn, nullptr, nullptr, nullptr},
    {75, "ME_NIGHTVISIONOFF", &movieevents::ExecNightVisionOff, nullptr, nullptr, nullptr},
    {76, "ME_SETVEHICLETHROTTLE", &movieevents::ExecSetVehicleThrottle, &movieevents::MSI_HloSpeed_Alloc, nullptr, nullptr},
    {77, "ME_SETMOVIEFINISHSTATE", &movieevents::ExecSetMovieFinishState, &movieevents::MSI_MovementState_Alloc, nullptr, nullptr},
    {78, "ME_OBJECTPLAYANIM", &movieevents::ExecObjectPlayAnim, &movieevents::MSI_HloAnimCount_Alloc, nullptr, nullptr},
    {79, "ME_OBJECTSTOPANIM", &movieevents::ExecObjectStopAnim, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {80, "ME_INSTANCEDEACTIVATE", &movieevents::ExecInstanceDeactivate, &movieevents::MSI_Instance_Alloc, nullptr, nullptr},
    {81, "ME_INSTANCEDACTIVATE", &movieevents::ExecInstanceActivate, &movieevents::MSI_Instance_Alloc, nullptr, nullptr},
    {82, "ME_TRIGGERPARTICLEEMITTER", &movieevents::ExecTriggerParticleEmitter, &movieevents::MSI_ParticleEmitter_Alloc, nullptr, nullptr},
    {83, "ME_CAMERASHAKE", &movieevents::ExecCameraShake, &movieevents::MSI_DistanceDuration_Alloc, nullptr, nullptr},
    {84, "ME_ZOOMHEADCAMIN", &movieevents::ExecZoomHeadCamIn, nullptr, nullptr, nullptr},
    {85, "ME_ZOOMHEADCAMOUT", &movieevents::ExecZoomHeadCamOut, nullptr, nullptr, nullptr},
    {86, "ME_SHAKEVEHICLE", &movieevents::ExecShakeVehicle, &movieevents::MSI_HloDistanceDuration_Alloc, nullptr, nullptr},
    {87, "ME_CAMERAPANTOGAME", &movieevents::ExecCameraPanToGame, &movieevents::MSI_Duration_Alloc, nullptr, nullptr},
    {88, "ME_GRUNTSETEXPLEVEL", &movieevents::ExecGruntSetExpLevel, &movieevents::MSI_HloExplevel_Alloc, nullptr, nullptr},
    {89, "ME_PLAYSUBTITLEDSOUND", nullptr, nullptr, nullptr, nullptr},
    {90, "ME_DRAWMOVIETEXT", nullptr, nullptr, nullptr, nullptr},
    {91, "ME_SWITCHONLIGHT", &movieevents::ExecSwitchOnLight, &movieevents::MSI_Light_Alloc, nullptr, nullptr},
    {92, "ME_SWITCHOFFLIGHT", &movieevents::ExecSwitchOffLight, &movieevents::MSI_Light_Alloc, nullptr, nullptr},
    {93, "ME_UNITAIMATGRUNT", &movieevents::ExecUnitAimAtGrunt, &movieevents::MSI_HloHloJoint_Alloc, nullptr, nullptr},
    {94, "ME_UNITTRACKGRUNT", &movieevents::ExecNothing, &movieevents::MSI_HloHloJoint_Alloc, nullptr, nullptr},
    {95, "ME_UNITLOOKATGRUNT", &movieevents::ExecUnitLookAtGrunt, &movieevents::MSI_HloHloJoint_Alloc, nullptr, nullptr},
    {96, "ME_GRUNTRELOAD", &movieevents::ExecGruntReload, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {97, "ME_DISPLAYOVERLAYSPRITE", &movieevents::ExecDisplayOverlaySprite, &movieevents::MSI_OverlaySprite_Alloc, nullptr, nullptr},
    {98, "ME_APPLYSKYPROPERTIES", nullptr, nullptr, nullptr, nullptr},
    {99, "ME_SETTEXTCOLOUR", nullptr, nullptr, nullptr, nullptr},
    {100, "ME_GRUNTKILL", &movieevents::ExecGruntKill, &movieevents::MSI_HloKilltype_Alloc, nullptr, nullptr},
    {101, "ME_SATELLITEACTIVATE", &movieevents::ExecNothing, nullptr, nullptr, nullptr},
    {102, "ME_SATELLITEDEACTIVATE", &movieevents::ExecNothing, nullptr, nullptr, nullptr},
    {103, "ME_SATELLITECOLOUR", &movieevents::ExecNothing, &movieevents::MSI_Colour_Alloc, nullptr, nullptr},
    {104, "ME_FLYINGVEHICLEFIRE", &movieevents::ExecFlyingVehicleFire, &movieevents::MSI_HloHloWeapon_Alloc, nullptr, nullptr},
    {105, "ME_SETDUSTCOLOUR", &movieevents::ExecSetDustColour, &movieevents::MSI_Colour_Alloc, nullptr, nullptr},
    {106, "ME_EXPLOSION", &movieevents::ExecExplosion, &movieevents::MSI_Explosion_Alloc, nullptr, nullptr},
    {107, "ME_IGNOREFREEZEONDISTANCE", nullptr, nullptr, nullptr, nullptr},
    {108, "ME_RANDOMBLOODSPLAT", nullptr, nullptr, nullptr, nullptr},
    {109, "ME_REMOVECONNECTOROBJECTS", &movieevents::ExecNothing, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {110, "ME_MAKEGRUNTLOOKAT", nullptr, nullptr, nullptr, nullptr},
    {111, "ME_STOPGRUNTLOOKAT", nullptr, nullptr, nullptr, nullptr},
    {112, "ME_REMOVESPINECONNECTORS", nullptr, nullptr, nullptr, nullptr},
    {113, "ME_SHUTTERCLOSE", nullptr, nullptr, nullptr, nullptr},
    {114, "ME_SHUTTEROPEN", nullptr, nullptr, nullptr, nullptr},
    {115, "ME_GRUNTENABLEHEADTURN", nullptr, nullptr, nullptr, nullptr},
    {116, "ME_GRUNTDISABLEHEADTURN", nullptr, nullptr, nullptr, nullptr},
    {117, "ME_SETAUTOPILOT", &movieevents::ExecSetAutopilot, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {118, "ME_CLEARAUTOPILOT", &movieevents::ExecClearAutopilot, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {119, "ME_RESTOREGAMECAMERA", &movieevents::ExecRestoreGameCamera, nullptr, nullptr, nullptr},
    {120, "ME_PLAYERCONTROLDISABLE", &movieevents::ExecNothing, nullptr, nullptr, nullptr},
    {121, "ME_PLAYERCONTROLENABLE", &movieevents::ExecNothing, nullptr, nullptr, nullptr},
    {122, "ME_UNITTAKECONTROL", &movieevents::ExecUnitTakeControl, &movieevents::MSI_HloPriority_Alloc, nullptr, nullptr},
    {123, "ME_UNITRELEASECONTROL", &movieevents::ExecUnitReleaseControl, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {124, "ME_SIMPLEDYNUNFREEZE", &movieevents::ExecSimpleDynUnfreeze, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {125, "ME_FEATURESETROTATION", &movieevents::ExecFeatureSetRotation, &movieevents::MSI_HloWaypointDuration_Alloc, nullptr, nullptr},
    {126, "ME_GRUNTPLAYKEYANIM", &movieevents::ExecGruntPlayKeyAnim, &movieevents::MSI_HloKeyAnim_Alloc, nullptr, nullptr},
    {127, "ME_GRUNTSTOPKEYANIM", &movieevents::ExecGruntStopKeyAnim, &movieevents::MSI_Hlo_Alloc, nullptr, nullptr},
    {128, "ME_ACTORPLAYSOUND", &movieevents::ExecActorPlaySound, &movieevents::MSI_HloSoundEventHasPositionKeyAnim_Alloc, nullptr, nullptr},
    {129, "ME_ACTORPLAYSOUNDSTREAMED", &movieevents::ExecActorPlaySoundStreamed, &movieevents::MSI_HloSoundEventHasPositionKeyAnim_Alloc, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The argument kinds of each event, in the order the movie file gives them: the kind at position n
// describes what the allocator finds in a[n], so ME_EXPLOSION has its type in a[0], its waypoint
// in a[1] and its width in a[2]. There are eight positions, and MEVAR_NOVAR fills the unused ones.
// Events without functions keep their kinds here as well. The names repeat those of
// MovieEventTable letter for letter, ME_INSTANCEDACTIVATE included, and a row with a null name
// ends the table.
const MovieEventDesc MovieEventDescTable[kMovieEventCount + 1] = {
    {"ME_NOP", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ACTIVATESCENE", {MEVAR_PSCENE, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_STARTUNITMOVE", {MEVAR_HLOID, MEVAR_WAYPOINTID, MEVAR_NOINERTIA, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_PLAYANIM", {MEVAR_HLOID, MEVAR_PANIM, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_STOPANIM", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETPOSITION", {MEVAR_HLOID, MEVAR_WAYPOINTID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETROTATION", {MEVAR_HLOID, MEVAR_WAYPOINTID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETPOSITIONROTATION", {MEVAR_HLOID, MEVAR_WAYPOINTID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FLASHSCREEN", {MEVAR_DURATION, MEVAR_COLOUR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FADESCREENUP", {MEVAR_DURATION, MEVAR_COLOUR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FADESCREENDOWN", {MEVAR_DURATION, MEVAR_COLOUR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_HEADCAMON", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_HEADCAMOFF", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ACTIVATECAMERA", {MEVAR_CAMERAID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_MOVIEFINISH", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_STOPUNITMOVE", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTCRAWL", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTKNEEL", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTWALK", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTRUN", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ENABLELETTERBOX", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DISABLELETTERBOX", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTREMOVEITEM", {MEVAR_HLOID, MEVAR_PITEM, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTDROPITEM", {MEVAR_HLOID, MEVAR_PITEM, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTSETCURRITEM", {MEVAR_HLOID, MEVAR_PITEM, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITACTIVATE", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITDEACTIVATE", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITKILL", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_PLAYSOUND", {MEVAR_PSOUND, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_REGIONPARTICLES", {MEVAR_REGIONID, MEVAR_DURATION, MEVAR_COUNT, MEVAR_PARTICLEID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTMOUNTLADDER", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTJUMPOFFLADDER", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTCLIMBUPLADDER", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTCLIMBDOWNLADDER", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SHUTDOWN", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTPULLTRIGGER", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTRELEASETRIGGER", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ENABLEAI", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DISABLEAI", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETTIMEOFDAY", {MEVAR_HOURS, MEVAR_MINUTES, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETSPEEDOFDAY", {MEVAR_SECONDS, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DOOROPEN", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DOORCLOSE", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETSPEEDOFTIME", {MEVAR_SECONDS, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETPLAYERHLO", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_STREAMSOUND", {MEVAR_PSOUND, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_STREAMLOOPEDSOUND", {MEVAR_PSOUND, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_STOPSTREAMSOUND", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_PLAYLOOPEDSOUND", {MEVAR_PSOUND, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_RESETCAMERA", {MEVAR_CAMERAID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_PLAYERDAMAGEENABLE", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_PLAYERDAMAGEDISABLE", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITDAMAGEENABLE", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITDAMAGEDISABLE", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DISABLEOBJRENDER", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ENABLEOBJRENDER", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ENABLEUNITAI", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DISABLEUNITAI", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DISPLAYTEXT", {MEVAR_STRINGID, MEVAR_DURATION, MEVAR_TEXTRENDERER, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FADEFOGCOLOUR", {MEVAR_COLOUR, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FADESKY1COL", {MEVAR_COLOUR, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FADESKY2COL", {MEVAR_COLOUR, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FADENEARFOGDIST", {MEVAR_COUNT, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FADEFARFOGDIST", {MEVAR_COUNT, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITLOOKATOBJECT", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITLOOKATPOSITION", {MEVAR_HLOID, MEVAR_POSX, MEVAR_POSY, MEVAR_POSZ, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITAIMATOBJECT", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITSTOPAIM", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITTRACKOBJECT", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITSTOPTRACKING", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTEMBARKVEHICLE", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTEMBARKPOS", {MEVAR_HLOID, MEVAR_VEHICLEPOS, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTDISEMBARK", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTPLAYANIMONCE", {MEVAR_HLOID, MEVAR_PANIM, MEVAR_HOLDLASTFRAME, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_NIGHTVISIONON", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_NIGHTVISIONOFF", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETVEHICLETHROTTLE", {MEVAR_HLOID, MEVAR_SPEED, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETMOVIEFINISHSTATE", {MEVAR_MOVEMENTSTATE, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_OBJECTPLAYANIM", {MEVAR_HLOID, MEVAR_PANIM, MEVAR_COUNT, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_OBJECTSTOPANIM", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_INSTANCEDEACTIVATE", {MEVAR_INSTANCEID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_INSTANCEDACTIVATE", {MEVAR_INSTANCEID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_TRIGGERPARTICLEEMITTER", {MEVAR_PARTICLEEMITTER, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_CAMERASHAKE", {MEVAR_DISTANCE, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ZOOMHEADCAMIN", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ZOOMHEADCAMOUT", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SHAKEVEHICLE", {MEVAR_HLOID, MEVAR_DISTANCE, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_CAMERAPANTOGAME", {MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTSETEXPLEVEL", {MEVAR_HLOID, MEVAR_EXPLEVEL, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_PLAYSUBTITLEDSOUND", {MEVAR_PSOUND, MEVAR_STRINGID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DRAWMOVIETEXT", {MEVAR_STRINGID, MEVAR_POSX, MEVAR_POSY, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SWITCHONLIGHT", {MEVAR_LIGHTID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SWITCHOFFLIGHT", {MEVAR_LIGHTID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITAIMATGRUNT", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_JOINT, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITTRACKGRUNT", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_JOINT, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITLOOKATGRUNT", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_JOINT, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTRELOAD", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_DISPLAYOVERLAYSPRITE", {MEVAR_EFFECTSPRITE, MEVAR_POSX, MEVAR_POSY, MEVAR_WIDTH, MEVAR_HEIGHT, MEVAR_SECONDS, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_APPLYSKYPROPERTIES", {MEVAR_SKYPROPERTY, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETTEXTCOLOUR", {MEVAR_RGBACOLOUR, MEVAR_TEXTRENDERER, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTKILL", {MEVAR_HLOID, MEVAR_KILLTYPE, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SATELLITEACTIVATE", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SATELLITEDEACTIVATE", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SATELLITECOLOUR", {MEVAR_COLOUR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FLYINGVEHICLEFIRE", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_COUNT, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETDUSTCOLOUR", {MEVAR_RGBACOLOUR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_EXPLOSION", {MEVAR_EXPLOSIONTYPE, MEVAR_WAYPOINTID, MEVAR_WIDTH, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_IGNOREFREEZEONDISTANCE", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_RANDOMBLOODSPLAT", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_REMOVECONNECTOROBJECTS", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_MAKEGRUNTLOOKAT", {MEVAR_HLOID, MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_STOPGRUNTLOOKAT", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_REMOVESPINECONNECTORS", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SHUTTERCLOSE", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SHUTTEROPEN", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTENABLEHEADTURN", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTDISABLEHEADTURN", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SETAUTOPILOT", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_CLEARAUTOPILOT", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_RESTOREGAMECAMERA", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_PLAYERCONTROLDISABLE", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_PLAYERCONTROLENABLE", {MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITTAKECONTROL", {MEVAR_HLOID, MEVAR_PRIORITY, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_UNITRELEASECONTROL", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_SIMPLEDYNUNFREEZE", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_FEATURESETROTATION", {MEVAR_HLOID, MEVAR_WAYPOINTID, MEVAR_DURATION, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTPLAYKEYANIM", {MEVAR_HLOID, MEVAR_PKEYANIM, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_GRUNTSTOPKEYANIM", {MEVAR_HLOID, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ACTORPLAYSOUND", {MEVAR_HLOID, MEVAR_SOUNDEVENTID, MEVAR_HASPOSITION, MEVAR_PKEYANIM, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {"ME_ACTORPLAYSOUNDSTREAMED", {MEVAR_HLOID, MEVAR_SOUNDEVENTID, MEVAR_HASPOSITION, MEVAR_PKEYANIM, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR, MEVAR_NOVAR}, nullptr},
    {nullptr, {}, nullptr},
};
