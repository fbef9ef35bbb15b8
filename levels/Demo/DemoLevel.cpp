// The demo level: the world of the demo data ("Demo.env": three rooms, a corridor and a yard with
// its ledge, glass, shrubs and switch), with a script of one objective. Its set-up asks for the
// world and gives the mission its objective with a note (the notebook's pages); its level table
// handles no event and keeps an empty save block.
#include "player/script/LevelContract.h"

namespace {

// The demo strings (MissionNames) of the objective and its note.
constexpr unsigned int kObjectiveText = 0x0DE70001u;
constexpr unsigned int kObjectiveNote = 0x0DE70002u;

GameFuncs* g_game = nullptr;

void demoLevelInit() {
    // A restored game brings its mission's objectives back from the save.
    if (g_game == nullptr || (g_game->GameGetRestoreFlag != nullptr && g_game->GameGetRestoreFlag() != 0)) return;
    if (g_game->MissionAddObjective == nullptr || g_game->MissionShowObjective == nullptr) return;
    const int key = g_game->MissionAddObjective(kObjectiveText, -1, -1, -1, 0, 0.0f);
    if (g_game->MissionAddObjectiveNote != nullptr) g_game->MissionAddObjectiveNote(key, kObjectiveNote);
    g_game->MissionShowObjective(key, 0);
}

void demoLevelUpdate() {}

int demoLevelOnEvent(int, int*) {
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
    g_game = gameFuncs;
    g_demoLevelTable.LevelInit();
    // As in every level, a world that cannot be read leaves the level running without one; the
    // environment load reports why.
    if (gameFuncs != nullptr && gameFuncs->LoadEnvironment != nullptr) gameFuncs->LoadEnvironment("Demo.env");
    return &g_demoLevelTable;
}
