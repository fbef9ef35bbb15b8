// What every in-engine movie shares: the argument kinds (MEVAR_) and trigger types (TTYPE_) of
// the movie script format, the record an argument value is read into, the shape of the event
// and descriptor tables the game registers, and CEMovieGlobals, the state held once for all
// movies (the version of the file being read, the look-ups and the registered tables).
#pragma once

#include <cstdint>

#include "Core/TextScan.h"
#include "Core/TokenLookup.h"
#include "shell/TimerPool.h"

class CEMovie;
class CEMovieEvent;
class CEnvInstance;

enum MovieVarKind : int32_t {
    MEVAR_NOVAR = 0, MEVAR_HLOID, MEVAR_WAYPOINTID, MEVAR_CAMERAID, MEVAR_PANIM, MEVAR_COLOUR,
    MEVAR_DURATION, MEVAR_SPEED, MEVAR_PSCENE, MEVAR_PSOUND, MEVAR_PITEM, MEVAR_REGIONID,
    MEVAR_LIGHTID, MEVAR_STRINGID, MEVAR_PARTICLEID, MEVAR_COUNT, MEVAR_POSX, MEVAR_POSY,
    MEVAR_POSZ, MEVAR_ROTX, MEVAR_ROTY, MEVAR_ROTZ, MEVAR_HOURS, MEVAR_MINUTES, MEVAR_SECONDS,
    MEVAR_VEHICLEPOS, MEVAR_MOVEMENTSTATE, MEVAR_INSTANCEID, MEVAR_PARTICLEEMITTER,
    MEVAR_DISTANCE, MEVAR_EXPLEVEL, MEVAR_JOINT, MEVAR_EFFECTSPRITE, MEVAR_WIDTH, MEVAR_HEIGHT,
    MEVAR_SKYPROPERTY, MEVAR_TEXTRENDERER, MEVAR_NOINERTIA, MEVAR_HOLDLASTFRAME, MEVAR_KILLTYPE,
    MEVAR_RGBACOLOUR, MEVAR_EXPLOSIONTYPE, MEVAR_ENABLE, MEVAR_ALERTNESSLEVEL, MEVAR_PRIORITY,
    MEVAR_PKEYANIM, MEVAR_SOUNDEVENT, MEVAR_SOUNDEVENTID, MEVAR_HASPOSITION,
    MEVAR_COUNT_OF_KINDS
};

enum MovieTriggerType : int32_t {
    TTYPE_UNDEFINED = 0, TTYPE_MANUAL, TTYPE_LEVEL_START, TTYPE_TIMED, TTYPE_HLO_IN_REGION,
    TTYPE_HLO_REACHED_WAYPOINT, TTYPE_HLO_DEAD, TTYPE_SOUND_STARTED, TTYPE_SOUND_FINISHED,
    TTYPE_ACTOR_TALKSTART, TTYPE_ACTOR_TALKSTOP, TTYPE_STRUCTURE_DESTROYED,
    TTYPE_VEHICLE_DESTROYED, TTYPE_FEATURE_DESTROYED
};

// {value, name} rows ending with a null name.
extern const KeywordEntry g_movieVarTable[];
extern const KeywordEntry g_movieTriggerTypeTable[];

// One argument value as read; the event's allocator turns eight of them into its record.
struct MovieEventArg {
    int32_t colour = 0;
    char animName[64] = {};
    char keyAnimName[68] = {};
    char skyPropertyName[72] = {};
    char soundName[64] = {};
    char itemName[64] = {};
    char sceneName[64] = {};
    char soundEventName[64] = {};
    int32_t soundEventId = 0;
    int32_t hloId = 0;
    int32_t waypoint = 0;
    int32_t explosionType = 0;
    int32_t camera = 0;
    CEnvInstance* instance = nullptr;
    float duration = 0.0f;
    float speed = 0.0f;
    int32_t region = 0;
    int32_t light = 0;
    int32_t stringId = 0;
    int32_t particleKind = 0;
    int32_t count = 0;
    float position[3] = {};
    float rotation[3] = {};
    float hours = 0.0f;
    float minutes = 0.0f;
    float seconds = 0.0f;
    float distance = 0.0f;
    int32_t vehiclePosition = 0;
    int32_t movementState = 0;
    int32_t particleEmitter = 0;
    int32_t experienceLevel = 0;
    int32_t joint = 0;
    int32_t effectSprite = 0;
    float width = 0.0f;
    float height = 0.0f;
    int32_t textRenderer = 0;
    int32_t noInertia = 0;
    int32_t holdLastFrame = 0;
    int32_t hasPosition = 0;
    int32_t killType = 0;
    int32_t enable = 0;
    int32_t alertnessLevel = 0;
    int32_t priority = 0;
};

constexpr int kMovieEventArgs = 8;

// The timer item an event's execute function gets: built on the stack for each call, with the
// event in a pointer-sized field of its own.
struct MovieEventItem {
    TimerRecord timer;
    CEMovieEvent* event = nullptr;
};

struct MovieEventDef {
    int32_t id;
    const char* name;
    int (*execute)(MovieEventItem* item);
    void (*allocate)(CEMovieEvent* event, const MovieEventArg* args);
    void (*resolve)(CEMovie* movie, CEMovieEvent* event);
    void (*free)(CEMovieEvent* event);
};

struct MovieEventDesc {
    const char* displayName;
    int32_t kinds[kMovieEventArgs];
    const char* description;
};

class CSpriteRender;
class CRuleSet;

struct CEMovieGlobals {
    int32_t version = 0;
    CTokenLookup* effectSpriteLookup = nullptr;
    CTokenLookup* movementStateLookup = nullptr;
    const KeywordEntry* killTypeTable = nullptr;
    const KeywordEntry* alertnessTable = nullptr;
    const KeywordEntry* jointTable = nullptr;
    const KeywordEntry* experienceLevelTable = nullptr;
    const MovieEventDef* eventTable = nullptr;
    const MovieEventDesc* descriptorTable = nullptr;
    int32_t eventCount = 0;  // rows of the registered tables (before the end row)
};

extern CEMovieGlobals g_eMovieGlobals;

// Reads one value of an argument kind at the cursor into the record (the movie's reports
// included). Returns 1; a kind outside the table reads nothing.
int ReadMovieEventArg(MovieEventArg* arg, const char** cursor, int32_t kind);
// The row of the registered event table whose name matches without regard to case; 0 when none.
int32_t FindMovieEventType(const char* name);
