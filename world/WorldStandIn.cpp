#include "world/WorldStandIn.h"

#include "Core/ServiceTrace.h"

namespace {

void traceWorldCall(const char* operation) {
    RegisterStandIn("world");
    ServiceTrace("%s", operation);
}

}  // namespace

void CreateWeather() { traceWorldCall("CWeather::Create"); }
void DeleteWeather() { traceWorldCall("CWeather::Delete"); }

void ResetWeather(int32_t kind) {
    RegisterStandIn("world");
    ServiceTrace("CWeather::Reset %d", kind);
}

void UpdateWeather() { traceWorldCall("CWeather::Update"); }
void CreateSwarmManager() { traceWorldCall("CSwarmManager::Create"); }
void DeleteSwarmManager() { traceWorldCall("CSwarmManager::Delete"); }
void UpdateSwarms() { traceWorldCall("CSwarmManager::Update"); }
void ClearRepellers() { traceWorldCall("CRepellerManager::Clear"); }
void UpdateSwitchManager() { traceWorldCall("CSwitchManager::Update"); }
void UpdateGlass() { traceWorldCall("CGlassManager::Update"); }
void UpdateShrubbery() { traceWorldCall("Shrubbery::Update"); }
void UpdateSkyVisibility() { traceWorldCall("CSky::Visibility"); }
void UpdateSkyTimeOfDay() { traceWorldCall("CSky::TimeOfDay"); }
void UpdateEffectPools() { traceWorldCall("EffectPools::Update"); }
void MoveProjectiles() { traceWorldCall("CProjectileManager::Move"); }
void ClearEffectPools() { traceWorldCall("EffectPools::Clear"); }
void DrawTracers() { traceWorldCall("CTracerManager::Draw"); }
void DrawEmitters() { traceWorldCall("CEmitterManager::Draw"); }
void DrawParticles() { traceWorldCall("CParticleManager::Draw"); }
void StartLevelEmitters() { traceWorldCall("CEmitterManager::StartLevel"); }

void LoadRenderEffects(int32_t keepWorld) {
    RegisterStandIn("world");
    ServiceTrace("LoadRenderEffects %d", keepWorld);
}
