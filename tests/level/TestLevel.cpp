// A small level module for the loader's tests. Its set-up keeps the game's table, reads the
// restore and animations-kept flags, asks for its environment and returns its level table; the
// level counts its updates and events. Its save block (16 bytes, little-endian) is:
//   int32 updates, int16 events, int16 last event code, int32 set-up flags (1 restore, 2 kept),
//   int32 the environment load's result.
// Variants are built from this file: TEST_LEVEL_NO_SETUP (no LevelSetup), TEST_LEVEL_NULL_TABLE
// (LevelSetup returns null), TEST_LEVEL_ROUNDING (a static constructor changes the rounding),
// TEST_LEVEL_EXTRA_EXPORT (a second exported function, for the export check), TEST_LEVEL_FOPEN
// (opens a file itself, for the import check), TEST_LEVEL_TIMER (its set-up leaves a timer of its
// own in the game's timer pool) and TEST_LEVEL_LOAD_ANSWER (LevelLoad answers null for 1, a position
// past the block for 2).
#include "player/script/LevelContract.h"

#include <cfenv>
#include <cstdint>
#include <cstdio>

namespace {

GameFuncs* g_game = nullptr;
int32_t g_updates = 0;
int32_t g_events = 0;
int32_t g_lastEvent = -1;
int32_t g_setupFlags = 0;
int32_t g_environmentResult = -1;

void putWord(char* dst, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) dst[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t getWord(const char* src, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(src[i])) << (8 * i);
    return value;
}

void testLevelInit() {
    int flags = 0;
    if (g_game->GameGetRestoreFlag && g_game->GameGetRestoreFlag()) flags |= 1;
    if (g_game->LevelAnimsKept && g_game->LevelAnimsKept()) flags |= 2;
    g_setupFlags = flags;
}

void testLevelUpdate() {
    ++g_updates;
}

int testLevelOnEvent(int code, int*) {
    ++g_events;
    g_lastEvent = code;
    return 1;
}

char* testLevelSave(char* dst) {
    putWord(dst, static_cast<uint32_t>(g_updates), 4);
    putWord(dst + 4, static_cast<uint32_t>(g_events), 2);
    putWord(dst + 6, static_cast<uint32_t>(g_lastEvent), 2);
    putWord(dst + 8, static_cast<uint32_t>(g_setupFlags), 4);
    putWord(dst + 12, static_cast<uint32_t>(g_environmentResult), 4);
    return dst + 16;
}

const char* testLevelLoad(const char* src) {
#if defined(TEST_LEVEL_LOAD_ANSWER) && TEST_LEVEL_LOAD_ANSWER == 1
    return nullptr;
#elif defined(TEST_LEVEL_LOAD_ANSWER) && TEST_LEVEL_LOAD_ANSWER == 2
    return src + 1000000;
#endif
    g_updates = static_cast<int32_t>(getWord(src, 4));
    g_events = static_cast<int16_t>(getWord(src + 4, 2));
    g_lastEvent = static_cast<int16_t>(getWord(src + 6, 2));
    g_setupFlags = static_cast<int32_t>(getWord(src + 8, 4));
    g_environmentResult = static_cast<int32_t>(getWord(src + 12, 4));
    return src + 16;
}

int testLevelSaveSize() {
    return kLevelSaveBlockSize;
}

[[maybe_unused]] LevelFuncs g_levelTable = {&testLevelInit, &testLevelUpdate, &testLevelOnEvent,
                           &testLevelSave, &testLevelLoad,   &testLevelSaveSize};

#ifdef TEST_LEVEL_TIMER
// Called by the game's timer pool; it must never run once the module is gone.
void testLevelTimer(OwTimerItem*) { ++g_events; }
#endif

#ifdef TEST_LEVEL_ROUNDING
struct RoundingChanger {
    RoundingChanger() { std::fesetround(FE_UPWARD); }
};
RoundingChanger g_roundingChanger;
#endif

}  // namespace

#ifndef TEST_LEVEL_NO_SETUP
extern "C" LevelFuncs* LevelSetup(GameFuncs* gameFuncs) {
    g_game = gameFuncs;
    g_levelTable.LevelInit();
    // Like the levels, the result is kept but not acted on.
    g_environmentResult = g_game->LoadEnvironment ? g_game->LoadEnvironment("LevelTest.env") : -1;
#ifdef TEST_LEVEL_TIMER
    g_game->TimerAdd(&testLevelTimer, 100.0f);
#endif
#ifdef TEST_LEVEL_FOPEN
    if (std::FILE* file = std::fopen("LevelTest.txt", "r")) std::fclose(file);
#endif
#ifdef TEST_LEVEL_NULL_TABLE
    return nullptr;
#else
    return &g_levelTable;
#endif
}
#endif

#ifdef TEST_LEVEL_EXTRA_EXPORT
extern "C" __attribute__((visibility("default"))) int LevelExtraExport() {
    return g_updates;
}
#endif
