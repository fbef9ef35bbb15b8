// The game object: it owns the save buffer and carries what a loaded save file says until the
// level it names has been built. Saving fills the buffer through a fixed chain of block writers
// and writes it whole to a ".sav" file; loading reads the file back, restores the clocks, the
// options and the stage at once, and the level's state after the level start has built the level.
//
// File layout (little-endian, always kSaveFileSize bytes, zero where nothing was written):
//   0    header (168 bytes, SaveHeader)
//   168  mission block (64 bytes)
//   232  the chain: level module, spawn system, objects, detection monitor, breakable instances,
//        trails, particles, projectiles, timers, props, emitters (always 640 bytes), players,
//        cut-scenes, cameras, seat table, the units' script orders (a tagged, versioned chunk;
//        zeros when no unit has one).
// A save made when the mission has been completed holds only the header and the mission block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/SaveState.h"

constexpr uint32_t kSaveVersion = 27;
// The buffer holds the largest chain the game can write: 21544 bytes of level, spawn, monitor,
// breakable, trail, particle, projectile, timer, emitter, player and seat blocks, 84 animation
// units of 40 bytes, 215516 bytes of object records, 8 prop units of 15 bytes beyond the prop
// pool's 712, the cut-scene manager's 22916 and the camera manager's 740.
constexpr size_t kSaveFileSize = 21544 + 84 * 40 + 215516 + 8 * 15 + 712 + 22916 + 740;
static_assert(kSaveFileSize == 264908);
constexpr size_t kSaveHeaderSize = 168;
constexpr size_t kMissionBlockOffset = 168;
constexpr size_t kSaveChainOffset = 232;
constexpr size_t kEmitterBlockSize = 640;
constexpr uint32_t kMaxSavedTimers = 32;
constexpr int kEnvSoundCount = 50;

// The header, field by field.
struct SaveHeader {
    uint32_t stageHash = 0;          // name hash of the stage to start on load
    uint32_t version = 0;
    HLOSaveCounts hloCounts;         // records per object type
    uint16_t breakables = 0;
    uint8_t timers = 0;
    int64_t gameClockTicks = 0;
    int64_t realClockTicks = 0;
    float timeOfDay = 0.0f;
    float timeRate = 0.0f;
    int32_t playerUnits[4] = {-1, -1, -1, -1};
    int32_t difficulty = 0;
    float soundVolume = 0.0f;
    float musicVolume = 0.0f;
    float mouseHorizontal = 0.0f;
    float mouseVertical = 0.0f;
    int32_t mouseInvert = 0;
    int32_t mouseAccel = 0;
    uint32_t envSoundMasks[2] = {};  // environment sounds 0-24 and 25-49
    uint32_t screenTimerDuration = 0;
    uint32_t screenTimerStart = 0;
    int32_t campaignComplete = 0;
    int32_t missionWords[3] = {};
};

bool WriteSaveHeaderFields(ByteWriter& out, const SaveHeader& header);
SaveHeader ReadSaveHeaderFields(ByteReader& in);

// The mission block as stored.
struct SavedMissionBlock {
    uint32_t stageHash = 0;
    int32_t outcome = 0;
    uint8_t saveCount = 0;
    char name[35] = {};
    uint8_t objectiveFlags[20] = {};
};
SavedMissionBlock ReadMissionBlockFields(ByteReader& in);

// Checks a whole save image before anything of the game changes: its size, version, counts,
// difficulty, option values, mission block and stage. False, with the reason, when it is refused.
bool ValidateSaveImage(const uint8_t* image, size_t size, const char** reason);

class CGame {
public:
    CGame();
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    int32_t loaded = 0;        // a save file has just been read and accepted
    int32_t loadPending = 0;   // its level state is still to be restored by the level start
    SaveHeader header;
    uint8_t* saveBuffer = nullptr;
    uint32_t saveBufferSize = static_cast<uint32_t>(kSaveFileSize);
};

extern CGame* g_pGame;

// Fills the buffer (unless skip) and writes it to the file (when a name is given) by way of a new
// file that replaces the old one only when every write succeeded. 1 on success, 0 with the
// previous save untouched.
int writeSaveFile(int skip, const char16_t* fileName, CGame* game);
// Reads the file (its extension made ".sav") or, without a name, takes what the buffer holds;
// 1 when the save was accepted and applied. A refused file changes nothing.
int readSaveFile(const char16_t* fileName, CGame* game);

// The chain's writers into the buffer; false (reported) when a block did not fit.
bool saveGameState(CGame* game);
SaveHeader writeSaveHeader(const CGame* game);
// The part of loading that runs at once, over an accepted buffer.
void loadGameState(CGame* game);
void readSaveHeader(CGame* game);
void applySaveHeader(CGame* game);
// The rest of loading, after the level has been built. 0 when the level's module refused its saved
// block (its LevelLoad answered null or a position outside the block): nothing more is restored and
// the level start must be abandoned; 1 otherwise.
int restoreLevelState(CGame* game);
// The per-type counts of the level just started.
void countSaveRecords(CGame* game);
void restartWreckEffects();
