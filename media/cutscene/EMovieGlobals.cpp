/*
 * Turns the argument values of movie script text into typed fields, resolving names of game
 * objects to indices, ids or pointers while the text is read. ReadMovieEventArg is called once per
 * argument and picks the field by kind; its helpers search the game's managers or the tables and
 * look-ups held in g_eMovieGlobals. Those managers and tables must be filled before a movie is
 * read, because a name that cannot be resolved then is not tried again here. The version in
 * g_eMovieGlobals decides which values the text holds.
 */
#include "media/cutscene/EMovieGlobals.h"

#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/StrUtil.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "world/EmitterManager.h"
#include "world/Environment.h"
#include "world/ParticleKind.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

CEMovieGlobals g_eMovieGlobals;

// MEVAR_COUNT is an ordinary kind, a number the script gives; the number of kinds is
// MEVAR_COUNT_OF_KINDS, which has no row. A new kind needs a row here and a case in
// ReadMovieEventArg.
const KeywordEntry g_movieVarTable[] = {
    {MEVAR_NOVAR, "MEVAR_NOVAR"}, {MEVAR_HLOID, "MEVAR_HLOID"}, {MEVAR_WAYPOINTID, "MEVAR_WAYPOINTID"},
    {MEVAR_CAMERAID, "MEVAR_CAMERAID"}, {MEVAR_PANIM, "MEVAR_PANIM"}, {MEVAR_COLOUR, "MEVAR_COLOUR"},
    {MEVAR_DURATION, "MEVAR_DURATION"}, {MEVAR_SPEED, "MEVAR_SPEED"}, {MEVAR_PSCENE, "MEVAR_PSCENE"},
    {MEVAR_PSOUND, "MEVAR_PSOUND"}, {MEVAR_PITEM, "MEVAR_PITEM"}, {MEVAR_REGIONID, "MEVAR_REGIONID"},
    {MEVAR_LIGHTID, "MEVAR_LIGHTID"}, {MEVAR_STRINGID, "MEVAR_STRINGID"}, {MEVAR_PARTICLEID, "MEVAR_PARTICLEID"},
    {MEVAR_COUNT, "MEVAR_COUNT"}, {MEVAR_POSX, "MEVAR_POSX"}, {MEVAR_POSY, "MEVAR_POSY"},
    {MEVAR_POSZ, "MEVAR_POSZ"}, {MEVAR_ROTX, "MEVAR_ROTX"}, {MEVAR_ROTY, "MEVAR_ROTY"},
    {MEVAR_ROTZ, "MEVAR_ROTZ"}, {MEVAR_HOURS, "MEVAR_HOURS"}, {MEVAR_MINUTES, "MEVAR_MINUTES"},
    {MEVAR_SECONDS, "MEVAR_SECONDS"}, {MEVAR_VEHICLEPOS, "MEVAR_VEHICLEPOS"},
    {MEVAR_MOVEMENTSTATE, "MEVAR_MOVEMENTSTATE"}, {MEVAR_INSTANCEID, "MEVAR_INSTANCEID"},
    {MEVAR_PARTICLEEMITTER, "MEVAR_PARTICLEEMITTER"}, {MEVAR_DISTANCE, "MEVAR_DISTANCE"},
    {MEVAR_EXPLEVEL, "MEVAR_EXPLEVEL"}, {MEVAR_JOINT, "MEVAR_JOINT"}, {MEVAR_EFFECTSPRITE, "MEVAR_EFFECTSPRITE"},
    {MEVAR_WIDTH, "MEVAR_WIDTH"}, {MEVAR_HEIGHT, "MEVAR_HEIGHT"}, {MEVAR_SKYPROPERTY, "MEVAR_SKYPROPERTY"},
    {MEVAR_TEXTRENDERER, "MEVAR_TEXTRENDERER"}, {MEVAR_NOINERTIA, "MEVAR_NOINERTIA"},
    {MEVAR_HOLDLASTFRAME, "MEVAR_HOLDLASTFRAME"}, {MEVAR_KILLTYPE, "MEVAR_KILLTYPE"},
    {MEVAR_RGBACOLOUR, "MEVAR_RGBACOLOUR"}, {MEVAR_EXPLOSIONTYPE, "MEVAR_EXPLOSIONTYPE"},
    {MEVAR_ENABLE, "MEVAR_ENABLE"}, {MEVAR_ALERTNESSLEVEL, "MEVAR_ALERTNESSLEVEL"},
    {MEVAR_PRIORITY, "MEVAR_PRIORITY"}, {MEVAR_PKEYANIM, "MEVAR_PKEYANIM"}, {MEVAR_SOUNDEVENT, "MEVAR_SOUNDEVENT"},
    {MEVAR_SOUNDEVENTID, "MEVAR_SOUNDEVENTID"}, {MEVAR_HASPOSITION, "MEVAR_HASPOSITION"}, {-1, nullptr},
};

// A new trigger type needs its row before the end row, where a search by name stops.
const KeywordEntry g_movieTriggerTypeTable[] = {
    {TTYPE_UNDEFINED, "TTYPE_UNDEFINED"}, {TTYPE_MANUAL, "TTYPE_MANUAL"}, {TTYPE_LEVEL_START, "TTYPE_LEVEL_START"},
    {TTYPE_TIMED, "TTYPE_TIMED"}, {TTYPE_HLO_IN_REGION, "TTYPE_HLO_IN_REGION"},
    {TTYPE_HLO_REACHED_WAYPOINT, "TTYPE_HLO_REACHED_WAYPOINT"}, {TTYPE_HLO_DEAD, "TTYPE_HLO_DEAD"},
    {TTYPE_SOUND_STARTED, "TTYPE_SOUND_STARTED"}, {TTYPE_SOUND_FINISHED, "TTYPE_SOUND_FINISHED"},
    {TTYPE_ACTOR_TALKSTART, "TTYPE_ACTOR_TALKSTART"}, {TTYPE_ACTOR_TALKSTOP, "TTYPE_ACTOR_TALKSTOP"},
    {TTYPE_STRUCTURE_DESTROYED, "TTYPE_STRUCTURE_DESTROYED"}, {TTYPE_VEHICLE_DESTROYED, "TTYPE_VEHICLE_DESTROYED"},
    {TTYPE_FEATURE_DESTROYED, "TTYPE_FEATURE_DESTROYED"}, {-1, nullptr},
};

namespace emovieglobals {

// A string value into its field: cut to the field and reported by the scanner when longer.
template <size_t N>
void ReadName(const char** cursor, char (&field)[N]) {
    ReadLabelledString(cursor, nullptr, field, N);
}

// The script's word for "no object". Callers test it so that an argument left empty on purpose
// gives -1 without a report, while a misspelt name is reported.
bool IsUndefined(const char* name) { return StrEqualNoCase(name, "UNDEFINED"); }

// Gives the position in the region manager, not the hash. Empty slots are passed over, and of two
// regions with the same hash the first wins.
int32_t FindRegionIndex(const char* name) {
    if (g_pRegionManager == nullptr) return -1;
    const uint32_t hash = CalcHash(name);
    for (int32_t i = 0; i < g_pRegionManager->GetCount(); ++i) {
        const _REGION* region = g_pRegionManager->GetRegion(i);
        if (region != nullptr && region->nameHash == hash) return i;
    }
    return -1;
}

// The manager finds an emitter by hash but returns a pointer, and the argument stores an index, so
// a second walk finds the slot holding that pointer.
int32_t FindEmitterIndex(const char* name) {
    if (g_pEmitterManager == nullptr) return -1;
    const _EMITTER* emitter = g_pEmitterManager->FindEmitter(CalcHashNoCase(name));
    if (emitter == nullptr) return -1;
    for (int32_t i = 0; i < g_pEmitterManager->GetCount(); ++i)
        if (g_pEmitterManager->GetEmitter(i) == emitter) return i;
    return -1;
}

// FindName gives a place in the sorted look-up, which is not the wanted number. If sprite 7 ends
// up as entry 2 after sorting, the index is 2 and the result is the entry's value, 7. A missing
// look-up or an unknown name gives -1.
int32_t LookupValue(CTokenLookup* lookup, const char* name) {
    if (lookup == nullptr) return -1;
    const int32_t index = lookup->FindName(name);
    const CTokenLookup::Triple* entry = index >= 0 ? lookup->GetEntry(index) : nullptr;
    return entry != nullptr ? entry->value : -1;
}

// A table that has not been registered gives -1 for whatever name is asked.
int32_t TableValue(const KeywordEntry* table, const char* name) {
    return table != nullptr ? FindValueByName(table, name) : -1;
}

}  // namespace emovieglobals

// Sets the field that belongs to the kind and leaves the rest of the record as it was. Each case
// must take exactly its own value from the text: one word too many or too few would shift every
// later argument of the event. MEVAR_NOVAR has no case and falls to the default, so an unused
// argument takes no text.
int ReadMovieEventArg(MovieEventArg* arg, const char** cursor, int32_t kind) {
    using namespace emovieglobals;
    const int32_t version = g_eMovieGlobals.version;
    char name[256];
    switch (kind) {
    case MEVAR_HLOID:
        ReadName(cursor, name);
        // The name is read even when it is not used, to move the cursor past it. A version 8
        // script naming an object gets id 0, whereas UNDEFINED in version 9 gives -1.
        if (version < 9) {
            arg->hloId = 0;
        } else if (IsUndefined(name)) {
            arg->hloId = -1;
        } else {
            arg->hloId = HLOGetIDFromScriptName(CalcHashNoCase(name));
            if (arg->hloId < 0) {
                DebugMessage("Unable to find HLO with script name \"%s\"", name);
                arg->hloId = -1;
            }
        }
        break;
    case MEVAR_WAYPOINTID:
        ReadName(cursor, name);
        // With no waypoint manager a real name also ends as -1, and is then reported below like an
        // unknown one.
        arg->waypoint = IsUndefined(name) || g_pWaypointManager == nullptr ? -1 : g_pWaypointManager->FindWaypoint(CalcHashNoCase(name));
        if (arg->waypoint < 0 && !IsUndefined(name)) {
            DebugMessage("Unable to find waypoint \"%s\" for event\n\nSetting to NO_WAYPOINT\n", name);
            arg->waypoint = -1;
        }
        break;
    case MEVAR_CAMERAID:
        ReadName(cursor, name);
        arg->camera = IsUndefined(name) || g_pCameraManager == nullptr ? -1 : g_pCameraManager->FindCamera(CalcHashNoCase(name));
        if (arg->camera < 0 && !IsUndefined(name)) DebugMessage("Unable to find camera \"%s\" for event\n\nSetting to NULL\n", name);
        break;
    case MEVAR_PANIM: ReadName(cursor, arg->animName); break;
    case MEVAR_COLOUR:
    // Both colour kinds share one field and one number format, so the record does not show which
    // kind was read.
    case MEVAR_RGBACOLOUR: sscanf1(cursor, "%d", &arg->colour); break;
    case MEVAR_DURATION: sscanf1(cursor, "%f", &arg->duration); break;
    case MEVAR_SPEED: sscanf1(cursor, "%f", &arg->speed); break;
    case MEVAR_PSCENE: ReadName(cursor, arg->sceneName); break;
    case MEVAR_PSOUND: ReadName(cursor, arg->soundName); break;
    case MEVAR_PITEM: ReadName(cursor, arg->itemName); break;
    case MEVAR_REGIONID:
        ReadName(cursor, name);
        arg->region = IsUndefined(name) ? -1 : FindRegionIndex(name);
        if (arg->region < 0 && !IsUndefined(name)) DebugMessage("Unable to find region \"%s\" for event\n\nSetting to NULL\n", name);
        break;
    case MEVAR_LIGHTID: {
        ReadName(cursor, name);
        // The lights belong to the render device. Without a device, UNDEFINED stays silent but a
        // named light gives -1 and a report.
        const CLights* lights = g_pRenderDevice != nullptr ? g_pRenderDevice->GetLights() : nullptr;
        arg->light = IsUndefined(name) || lights == nullptr ? -1 : lights->FindLight(CalcHashNoCase(name));
        if (arg->light < 0 && !IsUndefined(name)) DebugMessage("Unable to find light \"%s\" for event\n\nSetting to NULL\n", name);
        break;
    }
    case MEVAR_STRINGID:
        if (version < 11) {
            // Older editors wrote another value here; it is passed over.
            ReadName(cursor, name);
            DebugMessage("Obsolete movie version,  please re-export from editor\n\nSetting to NULL_LOCSTR");
            // A version 10 script gets string id 0 whatever it wrote, with one report for each
            // such argument; from version 11 the number itself is the id.
            arg->stringId = 0;
        } else {
            sscanf1(cursor, "%d", &arg->stringId);
        }
        break;
    case MEVAR_PARTICLEID:
        ReadName(cursor, name);
        arg->particleKind = FindValueByName(g_particleKindNames, name);
        break;
    case MEVAR_COUNT: sscanf1(cursor, "%d", &arg->count); break;
    // A position takes three arguments, and CEMovieEvent::Read gives each its own record. The x
    // value lands in position[0] of one record and the y value in position[1] of the next, so an
    // allocator has to gather the three. Rotations work the same way.
    case MEVAR_POSX: sscanf1(cursor, "%f", &arg->position[0]); break;
    case MEVAR_POSY: sscanf1(cursor, "%f", &arg->position[1]); break;
    case MEVAR_POSZ: sscanf1(cursor, "%f", &arg->position[2]); break;
    case MEVAR_ROTX: sscanf1(cursor, "%f", &arg->rotation[0]); break;
    case MEVAR_ROTY: sscanf1(cursor, "%f", &arg->rotation[1]); break;
    case MEVAR_ROTZ: sscanf1(cursor, "%f", &arg->rotation[2]); break;
    case MEVAR_HOURS: sscanf1(cursor, "%f", &arg->hours); break;
    case MEVAR_MINUTES: sscanf1(cursor, "%f", &arg->minutes); break;
    case MEVAR_SECONDS: sscanf1(cursor, "%f", &arg->seconds); break;
    case MEVAR_VEHICLEPOS: sscanf1(cursor, "%d", &arg->vehiclePosition); break;
    case MEVAR_MOVEMENTSTATE:
        ReadName(cursor, name);
        // The value is the state's index in the rule set, as stored by
        // CEMovieManager::CreateRuleSetLookup.
        arg->movementState = LookupValue(g_eMovieGlobals.movementStateLookup, name);
        if (arg->movementState < 0) DebugMessage("Movie event: no movement state \"%s\" in the movement rule set", name);
        break;
    case MEVAR_INSTANCEID:
        ReadName(cursor, name);
        // Holds a pointer rather than an index, so it is only good while the environment keeps
        // that instance. With no environment it is null, and nothing is reported.
        arg->instance = g_pEnvironment != nullptr ? g_pEnvironment->FindInstance(name) : nullptr;
        break;
    case MEVAR_PARTICLEEMITTER:
        ReadName(cursor, name);
        arg->particleEmitter = FindEmitterIndex(name);
        if (arg->particleEmitter < 0) DebugMessage("Unable to find particle emitter \"%s\" for event\n\nSetting to NULL\n", name);
        break;
    case MEVAR_DISTANCE: sscanf1(cursor, "%f", &arg->distance); break;
    case MEVAR_EXPLEVEL:
        ReadName(cursor, name);
        arg->experienceLevel = TableValue(g_eMovieGlobals.experienceLevelTable, name);
        break;
    case MEVAR_JOINT:
        ReadName(cursor, name);
        arg->joint = TableValue(g_eMovieGlobals.jointTable, name);
        break;
    case MEVAR_EFFECTSPRITE:
        ReadName(cursor, name);
        // Gives the sprite's index in the sprite renderer, or -1 without a report.
        arg->effectSprite = LookupValue(g_eMovieGlobals.effectSpriteLookup, name);
        break;
    case MEVAR_WIDTH: sscanf1(cursor, "%f", &arg->width); break;
    case MEVAR_HEIGHT: sscanf1(cursor, "%f", &arg->height); break;
    case MEVAR_SKYPROPERTY: ReadName(cursor, arg->skyPropertyName); break;
    case MEVAR_TEXTRENDERER: sscanf1(cursor, "%d", &arg->textRenderer); break;
    case MEVAR_NOINERTIA:
        // Before version 5 nothing may be read here: the next word already belongs to the
        // following argument.
        if (version >= 5) sscanf1(cursor, "%d", &arg->noInertia);
        else arg->noInertia = 0;
        break;
    case MEVAR_HOLDLASTFRAME:
        if (version >= 6) sscanf1(cursor, "%d", &arg->holdLastFrame);
        else arg->holdLastFrame = 1;
        break;
    case MEVAR_KILLTYPE:
        ReadName(cursor, name);
        arg->killType = TableValue(g_eMovieGlobals.killTypeTable, name);
        break;
    case MEVAR_EXPLOSIONTYPE: sscanf1(cursor, "%d", &arg->explosionType); break;
    case MEVAR_ENABLE: sscanf1(cursor, "%d", &arg->enable); break;
    case MEVAR_ALERTNESSLEVEL:
        ReadName(cursor, name);
        // With no table registered the field keeps its earlier value, 0 in a fresh record, where
        // TableValue would give -1.
        if (g_eMovieGlobals.alertnessTable != nullptr) arg->alertnessLevel = FindValueByName(g_eMovieGlobals.alertnessTable, name);
        break;
    case MEVAR_PRIORITY: sscanf1(cursor, "%d", &arg->priority); break;
    case MEVAR_PKEYANIM: ReadName(cursor, arg->keyAnimName); break;
    case MEVAR_SOUNDEVENT: ReadName(cursor, arg->soundEventName); break;
    case MEVAR_SOUNDEVENTID: sscanf1(cursor, "%d", &arg->soundEventId); break;
    case MEVAR_HASPOSITION: sscanf1(cursor, "%d", &arg->hasPosition); break;
    default: break;
    }
    return 1;
}

// The result is used as a row number in both the event and the descriptor table. An unknown name
// gives 0, the same as a match on the first row, so such an event takes that row's functions. The
// search ends at the null name, not at eventCount.
int32_t FindMovieEventType(const char* name) {
    const MovieEventDef* table = g_eMovieGlobals.eventTable;
    if (table == nullptr || name == nullptr) return 0;
    for (int32_t i = 0; table[i].name != nullptr; ++i)
        if (StrEqualNoCase(table[i].name, name)) return i;
    return 0;
}
