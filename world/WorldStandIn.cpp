#include "world/WorldStandIn.h"

#include "Core/ServiceTrace.h"

void UpdateSwitchManager() { TraceStandInCall("world", "CSwitchManager::Update"); }
void UpdateSkyVisibility() { TraceStandInCall("world", "CSky::Visibility"); }
void UpdateEffectPools() { TraceStandInCall("world", "EffectPools::Update"); }
void ClearEffectPools() { TraceStandInCall("world", "EffectPools::Clear"); }
void DrawParticles() { TraceStandInCall("world", "CParticleManager::Draw"); }
