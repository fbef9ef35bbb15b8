#include "world/WorldStandIn.h"

#include "Core/ServiceTrace.h"

void UpdateSwitchManager() { TraceStandInCall("world", "CSwitchManager::Update"); }
void UpdateSkyVisibility() { TraceStandInCall("world", "CSky::Visibility"); }
void UpdateEffectPools() { TraceStandInCall("world", "EffectPools::Update"); }
void MoveProjectiles() { TraceStandInCall("world", "CProjectileManager::Move"); }
void ClearEffectPools() { TraceStandInCall("world", "EffectPools::Clear"); }
void DrawTracers() { TraceStandInCall("world", "CTracerManager::Draw"); }
void DrawParticles() { TraceStandInCall("world", "CParticleManager::Draw"); }
