#include "shell/GameLinks.h"

#include "world/EnvGameState.h"

namespace {

CGameLinks g_defaultLinks;
CGameLinks* g_pLinks = nullptr;

}  // namespace

CGameLinks& GameLinks() { return g_pLinks ? *g_pLinks : g_defaultLinks; }

void SetGameLinks(CGameLinks* links) { g_pLinks = links; }

uint32_t CGameLinks::GetInstanceId(const CEnvInstance* instance) const { return EnvInstanceId(instance); }
CEnvInstance* CGameLinks::FindInstanceById(uint32_t id) const { return EnvFindInstanceById(id); }
int32_t CGameLinks::GetDamageableCount() const { return EnvDamageableCount(); }
bool CGameLinks::GetDamageable(int32_t index, DamageableInfo& info) const { return EnvGetDamageable(index, info); }
void CGameLinks::SetInstanceHealth(CEnvInstance* instance, float health) { EnvSetInstanceHealth(instance, health); }
void CGameLinks::BreakInstance(CEnvInstance* instance) { EnvBreakInstance(instance); }
