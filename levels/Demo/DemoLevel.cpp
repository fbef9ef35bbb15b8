// The demo level: the world of the demo data ("Demo.env": three rooms, a corridor and a yard with
// its ledge, glass, shrubs and switch), with no script of its own yet. Its set-up asks for the
// world; its level table handles no event and keeps an empty save block.
#include "player/script/LevelContract.h"

namespace {

void demoLevelInit() {}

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
    g_demoLevelTable.LevelInit();
    // As in every level, a world that cannot be read leaves the level running without one; the
    // environment load reports why.
    if (gameFuncs != nullptr && gameFuncs->LoadEnvironment != nullptr) gameFuncs->LoadEnvironment("Demo.env");
    return &g_demoLevelTable;
}
