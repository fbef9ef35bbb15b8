#include "media/anim/TmKeyAnimManager.h"

TmKeyAnimManagerStandIn g_tmKeyAnimManagerStandIn;

CTmKeyAnim* CTmKeyAnimManager::GetAnim(int n) {
    const std::vector<CTmKeyAnim*>& anims = g_tmKeyAnimManagerStandIn.anims;
    return n >= 0 && static_cast<size_t>(n) < anims.size() ? anims[static_cast<size_t>(n)] : nullptr;
}
