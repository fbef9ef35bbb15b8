// Face and animation rows that are built: loading animations and key animations, and the custom
// animation's movement state.
#include "player/script/ScriptRows.h"

#include "media/anim/AnimManager.h"
#include "media/anim/TmKeyAnimManager.h"
#include "player/GameScriptOperations.h"
#include "player/script/ScriptHandles.h"

OwAnim* script::AnimLoad(const char* fileName) {
    return g_pAnimManager && fileName && fileName[0] ? ToScript(g_pAnimManager->AddAnimation(fileName)) : nullptr;
}

void script::AnimTableSetValue(int32_t slot) { g_scriptGameWords.movieFinishState = slot; }

OwKeyAnim* script::KeyAnimLoad(const char* fileName) {
    return g_pTmKeyAnimManager && fileName && fileName[0] ? ToScript(g_pTmKeyAnimManager->LoadAnim(fileName))
                                                          : nullptr;
}
