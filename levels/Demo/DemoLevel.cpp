// The demo level: the world of the demo data ("Demo.env": three rooms, a corridor and a yard with
// its ledge, glass, shrubs and switch), with no script of its own yet. Its set-up asks for the
// world and its music bank through the typed script-function table and reads the restore and
// animations-kept flags; its events are answered from a small table; it keeps an empty save block.
#include "player/script/LevelContract.h"

namespace {

GameFuncs* g_game = nullptr;
OwSoundBank* g_musicBank = nullptr;
int32_t g_restored = 0;

// What the demo answers the game's questions: the answer word it writes for the code.
struct DemoAnswer {
    int code;
    int word;
    int32_t value;
};
constexpr DemoAnswer kDemoAnswers[] = {
    {EvSightingSecond::code, EvSightingSecond::answer, 1},    // a unit reacts to what it sees
    {EvDropQuery::code, EvDropQuery::answer, 1},              // items may be dropped
    {EvPickUpQuery::code, EvPickUpQuery::answer, 1},          // and picked up
    {EvTakeoverQuery::code, EvTakeoverQuery::answer, 1},      // the player takes over the next soldier
};

void demoLevelInit() {
    // As in every level, a world that cannot be read leaves the level running without one; the
    // environment load reports why.
    g_game->LoadEnvironment("Demo.env");
    g_musicBank = g_game->SoundLoadMusicBank("DemoMusic.sbk");
    // The demo registers no animations of its own yet, kept or not.
    g_game->LevelAnimsKept();
    g_restored = g_game->GameGetRestoreFlag();
}

void demoLevelUpdate() {}

int demoLevelOnEvent(int code, int* block) {
    for (const DemoAnswer& answer : kDemoAnswers) {
        if (answer.code != code) continue;
        if (block) block[answer.word] = answer.value;
        return 1;
    }
    return 0;
}

char* demoLevelSave(char* dst) {
    return dst;
}

const char* demoLevelLoad(const char* src) {
    return src;
}

int demoLevelSaveSize() {
    return 0;
}

LevelFuncs g_demoLevelTable = {&demoLevelInit, &demoLevelUpdate, &demoLevelOnEvent,
                               &demoLevelSave, &demoLevelLoad,   &demoLevelSaveSize};

}  // namespace

extern "C" LevelFuncs* LevelSetup(GameFuncs* gameFuncs) {
    if (gameFuncs == nullptr) return nullptr;
    g_game = gameFuncs;
    g_demoLevelTable.LevelInit();
    return &g_demoLevelTable;
}
