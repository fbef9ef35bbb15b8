// The demo level: the world of the demo data ("Demo.env": three rooms, a corridor and a yard with
// its ledge, glass, shrubs and switch), with a script of one objective. Its set-up asks for the
// world and its music bank through the typed script-function table, reads the restore and
// animations-kept flags and, unless a saved game brings them back, gives the mission its objective
// with a note (the notebook's pages); its events are answered from a small table; it keeps an
// empty save block.
#include "player/script/LevelContract.h"

namespace {

// The demo strings (MissionNames) of the objective and its note.
constexpr uint32_t kObjectiveText = 0x0DE70001u;
constexpr uint32_t kObjectiveNote = 0x0DE70002u;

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
    // A restored game brings its mission's objectives back from the save.
    if (g_restored) return;
    const int32_t key = g_game->MissionAddObjective(kObjectiveText, -1, -1, -1, 0, 0.0f);
    g_game->MissionAddObjectiveNote(key, kObjectiveNote);
    g_game->MissionShowObjective(key, 0);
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
