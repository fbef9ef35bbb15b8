#include "shell/GameLinks.h"

namespace {

CGameLinks g_defaultLinks;
CGameLinks* g_pLinks = nullptr;

}  // namespace

CGameLinks& GameLinks() { return g_pLinks ? *g_pLinks : g_defaultLinks; }

void SetGameLinks(CGameLinks* links) { g_pLinks = links; }
