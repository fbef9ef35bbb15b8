#include "world/WorldStandIn.h"

#include "Core/ServiceTrace.h"

void CreateWeather() { TraceStandInCall("world", "CWeather::Create"); }
void DeleteWeather() { TraceStandInCall("world", "CWeather::Delete"); }

void ResetWeather(int32_t kind) {
    TraceStandInCall("world", "CWeather::Reset %d", kind);
}

void UpdateWeather() { TraceStandInCall("world", "CWeather::Update"); }
void CreateSwarmManager() { TraceStandInCall("world", "CSwarmManager::Create"); }
void DeleteSwarmManager() { TraceStandInCall("world", "CSwarmManager::Delete"); }
void UpdateSwarms() { TraceStandInCall("world", "CSwarmManager::Update"); }

void UpdateSwitchManager() { TraceStandInCall("world", "CSwitchManager::Update"); }
void UpdateShrubbery() { TraceStandInCall("world", "Shrubbery::Update"); }
void UpdateSkyVisibility() { TraceStandInCall("world", "CSky::Visibility"); }
void UpdateSkyTimeOfDay() { TraceStandInCall("world", "CSky::TimeOfDay"); }
void UpdateEffectPools() { TraceStandInCall("world", "EffectPools::Update"); }
void MoveProjectiles() { TraceStandInCall("world", "CProjectileManager::Move"); }
void ClearEffectPools() { TraceStandInCall("world", "EffectPools::Clear"); }
void DrawTracers() { TraceStandInCall("world", "CTracerManager::Draw"); }
void DrawEmitters() { TraceStandInCall("world", "CEmitterManager::Draw"); }
void DrawParticles() { TraceStandInCall("world", "CParticleManager::Draw"); }
void StartLevelEmitters() { TraceStandInCall("world", "CEmitterManager::StartLevel"); }

void LoadRenderEffects(int32_t keepWorld) {
    TraceStandInCall("world", "LoadRenderEffects %d", keepWorld);
}
