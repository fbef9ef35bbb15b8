// What every level module shares: the game table pointer and the start-up globals, the export and
// the six-slot level table, block save and load, the first-frame rule, the common LevelInit steps,
// the cut-scene start and the mission endings. A module includes this header (and the frame's
// other headers it needs), defines the hooks below and its LevelState block, and registers the
// block with LEVEL_STATE_BLOCK.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/script/LevelContract.h"

// A level's block is copied into save files as bytes: its layout is the file's.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "level blocks are stored little-endian");

// ---- Module globals every module has ------------------------------------------------------------

extern GameFuncs* Game;           // the game's table, stored by LevelSetup before any row call
extern uint8_t playerSide;        // GetPlayerSide's byte at set-up; kept, never read again
extern int32_t firstFrameDone;    // 0 until FirstFrameInit has run in this level start
extern int32_t restoredFromSave;  // GameGetRestoreFlag at the end of LevelInit

// ---- Hooks each module defines ------------------------------------------------------------------

void LevelInit();
void LevelUpdate();
int LevelOnEvent(int code, int* args);
// The level's mission-start set-up: from the first LevelUpdate of a fresh start, or from LevelLoad
// before the block is copied.
void FirstFrameInit();
// Run by LevelLoad after the copy: false when a field used as an index lies outside its table or
// a copy of a constant table differs from the module's own, and the save is refused. A module may
// also re-apply here what it must act on after the copy.
bool ValidateLoadedState();
// Run by LevelSave before the copy (a module that stores something into its block at saving
// defines it; the frame's own does nothing).
void BeforeLevelSave();

// The module's block: its address and size, given by LEVEL_STATE_BLOCK.
void* LevelStateBytes();
int32_t LevelStateSize();

// Registers the module's block with the frame, checking at compile time that it is a plain block
// of the size the module's save format gives.
#define LEVEL_STATE_BLOCK(variable, bytes)                                                   \
    static_assert(sizeof(variable) == (bytes), "the level block has the size of its format"); \
    static_assert(__is_trivially_copyable(decltype(variable)) && __is_standard_layout(decltype(variable)), \
                  "the level block is copied as bytes");                                      \
    static_assert((bytes) <= kLevelSaveBlockSize, "the level block fits the save bound");     \
    void* LevelStateBytes() { return &(variable); }                                           \
    int32_t LevelStateSize() { return static_cast<int32_t>(sizeof(variable)); }

// ---- The first-frame rule -----------------------------------------------------------------------

// Step 1 of LevelUpdate: runs FirstFrameInit once per level start unless it has run.
void RunFirstFrameOnce();

// ---- Common LevelInit steps, called by each module in its own order -------------------------------

struct LevelBanks {
    OwSoundBank* music = nullptr;
    OwSoundBank* level = nullptr;
    OwSoundBank* speech = nullptr;
};
// "Level" + the level's two-character number ("01", "0A") + the suffix ("Music.sbk", ".sbk",
// "Speech.sbk"), cut to the buffer.
void LevelBankName(char* out, size_t size, const char* number, const char* suffix);
OwSoundBank* LoadMusicBank(const char* number);
OwSoundBank* LoadLevelBank(const char* number);
OwSoundBank* LoadSpeechBank(const char* number);
// The three banks in the common order: music, level, speech.
void LoadStandardBanks(const char* number, LevelBanks& banks);

// One slot binding of a level's own animations.
struct LevelAnimSlot {
    const char* slotName;
    const char* fileName;
};
enum IdleTableVariant : int32_t {
    IDLE_STANDARD = 0,
    IDLE_LOOKABOUT = 1,  // row 11 uses "LookAbout_Standing.prs"
    IDLE_BARTER = 2,     // rows 11 to 15 use "barter00.prs"
};
// The idle table of a variant, ended by an empty slot name.
const AnimTableEntry* IdleAnimTable(IdleTableVariant variant);
// Unless LevelAnimsKept answers non-zero: binds the slots in order, then registers the idle table.
// Whether the animations were bound (0 when they are kept).
int32_t BindLevelAnimations(const LevelAnimSlot* slots, int32_t count, IdleTableVariant variant);

// The face-talk table's end entry.
#define FACE_TALK_END {-1, "", nullptr}

// The environment, localisation and map-image files: LoadEnvironment, LocaleSetLevelFile,
// MissionLoadMapImages in that order.
void LoadLevelData(const char* environmentFile, const char* localeFile, const char* mapFile);

// Step 8: restoredFromSave from the restore flag; firstFrameDone 1 when restoring.
void FinishLevelInit();

// ---- Cut-scenes and endings ---------------------------------------------------------------------

// TriggerEMovie (name, 6); when the game starts it, the status word becomes 0 and the number is
// kept. Whether it started.
bool StartCutScene(const char* name, int32_t number, int32_t& status, int32_t& cutScene);
// Music 23, then MissionEnd (2, 0).
void MissionSucceed(OwSoundBank* musicBank);
// Music 25, then MissionEnd (1, 1).
void MissionFail(OwSoundBank* musicBank);
