// What the vehicles ask of the object that owns a world instance they touch: whether it acts as an
// obstacle (a soldier does not, so a vehicle's contacts with him are dropped). The objects
// subsystem installs its answer; until it does, and for an instance without an owner, every
// instance is an obstacle, and meeting an owner with no answer installed is reported once per
// run.
#pragma once

class CEnvInstance;

using DynObstacleQuery = int (*)(const CEnvInstance* instance);

// Null restores the default answer.
void SetDynObstacleQuery(DynObstacleQuery query);
// 1 when the instance's owner acts as an obstacle (or there is no owner or no query), else 0.
int DynOwnerActsAsObstacle(const CEnvInstance* instance);
// Lets the next owner met without an installed answer be reported again (tests).
namespace dyn_owner_query {
extern bool g_reported;
}
inline void ResetDynOwnerQueryReport() { dyn_owner_query::g_reported = false; }

// The motorbike's question to the owner of an instance its wheels touch: 1 when the owner takes
// the touch upon itself and the bike's crash test is skipped. Until the objects subsystem installs
// an answer every owner answers 0.
using DynBikeContactQuery = int (*)(const CEnvInstance* instance);
void SetDynBikeContactQuery(DynBikeContactQuery query);
int DynOwnerSkipsBikeCrash(const CEnvInstance* instance);
