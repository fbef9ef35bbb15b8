// The game's 130 movie event kinds: names as the movie files use them, the kinds of their eight
// arguments, the allocators that turn the arguments into a parameter record, and the execute
// functions, which call the level-script operations (player/ScriptOperations.h).
#pragma once

#include <cstdint>
#include <string>

#include "media/cutscene/EMovieGlobals.h"

class CAnim;
class CEMovieScene;
class CEnvInstance;
class CTmKeyAnim;

constexpr int32_t kMovieEventCount = 130;

enum MovieEventId : int32_t {
    ME_NOP = 0,
    ME_ACTIVATESCENE = 1,
    ME_MOVIEFINISH = 14,
    ME_PLAYLOOPEDSOUND = 48,
    ME_GRUNTEMBARKPOS = 71,
};

// One record for every kind: each allocator fills the fields its kind names (in memory only, so
// pointers keep their own width).
struct MovieEventParams {
    int32_t hlo = -1;
    int32_t second = -1;       // second object, or the vehicle of a seat
    int32_t waypoint = -1;
    int32_t value = 0;         // no-inertia, hold-last-frame, count, joint, seat, level, kill type, priority
    int32_t colour = 0;
    int32_t camera = -1;
    int32_t light = -1;
    int32_t region = -1;
    int32_t particleKind = -1;
    int32_t emitter = -1;
    int32_t explosionType = 0;
    int32_t effectSprite = -1;
    int32_t movementState = -1;
    int32_t soundId = 0;
    int32_t soundEventId = 0;
    int32_t hasPosition = 0;
    float duration = 0.0f;
    float speed = 0.0f;
    float distance = 0.0f;
    float position[3] = {};
    float width = 0.0f;
    float height = 0.0f;
    float seconds = 0.0f;
    float hours = 0.0f;
    float minutes = 0.0f;
    float radius = 0.0f;
    CAnim* anim = nullptr;
    CTmKeyAnim* keyAnim = nullptr;
    CEnvInstance* instance = nullptr;
    std::string text;          // the scene name or the item name
    CEMovieScene* scene = nullptr;
};

extern const MovieEventDef MovieEventTable[kMovieEventCount + 1];
extern const MovieEventDesc MovieEventDescTable[kMovieEventCount + 1];

// The looped sound's release: the timer's first parameter is the emitter handle.
void MovieReleaseLoopedSound(TimerRecord* timer);
