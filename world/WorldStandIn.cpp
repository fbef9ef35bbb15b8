/*
 * Placeholder calls that only write a subsystem and call name to the service trace.
 */
#include "world/WorldStandIn.h"

#include "Core/ServiceTrace.h"

void UpdateSkyVisibility() { TraceStandInCall("world", "CSky::Visibility"); }
void UpdateEffectPools() { TraceStandInCall("world", "EffectPools::Update"); }
void ClearEffectPools() { TraceStandInCall("world", "EffectPools::Clear"); }
