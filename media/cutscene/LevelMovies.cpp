#include "media/cutscene/LevelMovies.h"

#include <vector>

#include "Core/DebugMessage.h"
#include "media/anim/RuleSet.h"
#include "media/cutscene/EMovieManager.h"
#include "media/cutscene/MovieEvents.h"
#include "player/MovieScripts.h"
#include "world/Environment.h"
#include "world/ParticleKind.h"

const KeywordEntry g_movieKillTypeTable[] = {{-1, nullptr}};

const KeywordEntry g_movieJointTable[] = {
    {0, "JOINT_ROOT"}, {1, "JOINT_LTOE0"}, {2, "JOINT_RTOE0"}, {3, "JOINT_LFOOT"}, {4, "JOINT_RFOOT"},
    {5, "JOINT_LHAND"}, {6, "JOINT_RHAND"}, {7, "JOINT_LCALF"}, {8, "JOINT_RCALF"}, {9, "JOINT_LFOREARM"},
    {10, "JOINT_RFOREARM"}, {11, "JOINT_LTHIGH"}, {12, "JOINT_RTHIGH"}, {13, "JOINT_LCLAVICLE"},
    {14, "JOINT_RCLAVICLE"}, {15, "JOINT_PELVIS"}, {16, "JOINT_SPINE"}, {17, "JOINT_SPINE1"},
    {18, "JOINT_SPINE2"}, {19, "JOINT_SPINE3"}, {20, "JOINT_NECK"}, {21, "JOINT_HEAD"}, {-1, nullptr},
};

const KeywordEntry g_movieExperienceLevelTable[] = {
    {0, "EL_ROOKIE"}, {1, "EL_GREEN"}, {2, "EL_TRAINED"}, {3, "EL_REGULAR"}, {4, "EL_VETERAN"},
    {5, "EL_EXPERT"}, {6, "EL_PROFESSIONAL"}, {7, "EL_GUARD"}, {8, "EL_CRACK"}, {9, "EL_ELITE"},
    {10, "EL_SPECIALIST"}, {11, "EL_SKILL1"}, {12, "EL_SKILL2"}, {13, "EL_SKILL3"}, {14, "EL_SKILL4"},
    {-1, nullptr},
};

namespace {

// A purge clears the registered tables: the reader's symbol tables (the game's movement rules and
// the environment's effect sprites among them) and the event bindings are registered again.
void PurgeAndRegisterTables(CEMovieManager& manager) {
    manager.Purge();
    manager.SetSymbolTables(g_movieKillTypeTable, g_movieJointTable, g_particleKindNames, g_movieExperienceLevelTable,
                            nullptr, MovementStateRules,
                            g_pEnvironment != nullptr ? g_pEnvironment->GetEffectSpriteSheet() : nullptr);
    manager.SetEventTables(MovieEventTable, MovieEventDescTable);
}

}  // namespace

int ReloadLevelMovies() {
    if (g_pEMovieManager == nullptr) return 0;
    CEMovieManager& manager = *g_pEMovieManager;
    // Freeing a playing movie would leave the game in movie mode with no end to take it out.
    if (manager.AnyPlaying()) {
        DebugMessage("MovieReloadAll: a movie is playing; the movies are not read again");
        return 0;
    }
    const std::vector<CEMovieManager::MovieSource> sources = manager.Sources();
    PurgeAndRegisterTables(manager);
    for (const CEMovieManager::MovieSource& source : sources) manager.AddMovieFrom(source);
    // Read again, the movies start with the game's callbacks as at the level's start.
    manager.SetStartCallbackAll(&MovieSetupCallback);
    return 1;
}

int LoadLevelMovies(const char** cursor, const char* end, int32_t envVersion) {
    if (g_pEMovieManager == nullptr) return 1;
    CEMovieManager& manager = *g_pEMovieManager;
    PurgeAndRegisterTables(manager);
    if (cursor == nullptr || *cursor == nullptr || envVersion < 79) return 1;
    manager.ReadMovieList(cursor, end);
    manager.RunInitialiseScenes();
    manager.SetStartCallbackAll(&MovieSetupCallback);
    if (manager.GetSaveSize() > CEMovieManager::kReservedSaveSize)
        DebugMessage("The level's movies need %u bytes of save data, more than the %u the game reserves",
                     manager.GetSaveSize(), CEMovieManager::kReservedSaveSize);
    return 1;
}
