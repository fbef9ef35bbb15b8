// The animation-slot rows: a level binds an animation file to a named slot of the table the units'
// movement states play from (row 0, also the resource list's "ANIM"), or a whole set of slots to
// the game's fixed files (rows 7 to 35). A restart of the same level keeps the bindings, so while
// the animations are kept every row returns at once.
#include "player/script/ScriptRows.h"

#include "media/anim/TmKeyAnimManager.h"
#include "player/AnimSets.h"
#include "player/AnimSlots.h"
#include "player/script/ScriptLevelState.h"
#include "world/Environment.h"

namespace animrows {

// The default faces the speech rows fall back on; the talking face must be the key-animation
// manager's second, so they load in this order before anything else of the level's.
const char* const kDefaultFaces[] = {"FaceIdleDefault", "FaceTalkDefault", "FaceSleepingDefault"};

void BindSetOfRow(int32_t row) {
    if (LevelAnimsKept() != 0) return;
    BindAnimSet(AnimSetOfRow(row));
}

}  // namespace animrows

int32_t script::AnimLoadToSlot(const char* slotName, const char* fileName) {
    // Every slot a level binds is a step of the loading bar, also when the binding is kept.
    if (g_pEnvironment != nullptr) g_pEnvironment->AdvanceLoadingBar();
    if (LevelAnimsKept() != 0) return 1;
    return BindAnimToSlot(slotName, fileName);
}

void script::AnimLoadStandardSet() {
    if (LevelAnimsKept() != 0) return;
    for (const char* face : animrows::kDefaultFaces)
        if (g_pTmKeyAnimManager != nullptr) g_pTmKeyAnimManager->LoadAnim(face);
    BindAnimSet(AnimSetOfRow(7));
    AnimLoadRifleSet();
    AnimLoadRifleStealthSet();
    AnimLoadSmgSet();
}

void script::AnimLoadPistolAimSet() { animrows::BindSetOfRow(8); }
void script::AnimLoadRifleSet() { animrows::BindSetOfRow(9); }
void script::AnimLoadRifleStealthSet() { animrows::BindSetOfRow(10); }
void script::AnimLoadLawSet() { animrows::BindSetOfRow(11); }
void script::AnimLoadGrenadeSet() { animrows::BindSetOfRow(12); }
void script::AnimLoadSmgSet() { animrows::BindSetOfRow(13); }
void script::AnimLoadBikeSet() { animrows::BindSetOfRow(14); }
void script::AnimLoadPickpocketSet() { animrows::BindSetOfRow(15); }
void script::AnimLoadDogSet() { animrows::BindSetOfRow(16); }
void script::AnimLoadRabbitSet() { animrows::BindSetOfRow(17); }
void script::AnimLoadChickenSet() { animrows::BindSetOfRow(18); }
void script::AnimLoadGoatSet() { animrows::BindSetOfRow(19); }
void script::AnimLoadSheepSet() { animrows::BindSetOfRow(20); }
void script::AnimLoadHorseSet() { animrows::BindSetOfRow(21); }
void script::AnimLoadRatSet() { animrows::BindSetOfRow(22); }
void script::AnimLoadShowPassSet() { animrows::BindSetOfRow(23); }
void script::AnimLoadPushPullSet() { animrows::BindSetOfRow(24); }
void script::AnimLoadWireCuttersSet() { animrows::BindSetOfRow(25); }
void script::AnimLoadLadderSet() { animrows::BindSetOfRow(26); }
void script::AnimLoadTowerFallSet() { animrows::BindSetOfRow(27); }
void script::AnimLoadBarterSet() { animrows::BindSetOfRow(28); }
void script::AnimLoadDistractionFightSet() { animrows::BindSetOfRow(29); }
void script::AnimLoadLockpickSet() { animrows::BindSetOfRow(30); }
void script::AnimLoadVehicleSet() { animrows::BindSetOfRow(31); }
void script::AnimLoadSleepingSet() { animrows::BindSetOfRow(32); }
void script::AnimLoadSittingSet() { animrows::BindSetOfRow(33); }
void script::AnimLoadAAGunSet() { animrows::BindSetOfRow(34); }
void script::AnimLoadIdleSet() { animrows::BindSetOfRow(35); }
