// The environment's world queries as the physics objects use them: the sphere query that feeds
// the world's triangle list, the ray cast of the ground effects and the zone change after a move.
// Each answers as an empty world while no environment exists (tools and tests without a level).
#pragma once

#include <cstdint>

#include "Core/Collision.h"
#include "Core/Vector.h"
#include "world/WorldQuery.h"

class CEnvInstance;
class CEnvObject;

// The sphere query's user record: flags, the value handed to the polygon query, then what the
// query fills in for each candidate instance (the centre in that instance's space, the instance,
// its object).
using DynSphereQueryRecord = CollideSphereUser;

// Calls the visitor for every instance (or node) whose collision polygons the sphere (world units)
// may touch, from the zone of the start instance, as the query flags take them (the sphere
// query's user-record flags), with the sphere's centre in that object's space.
using DynSphereInstanceVisitor = void (*)(CEnvInstance* instance, CEnvObject* object, const FVEC3& localCentre,
                                          void* user);
void DynCollideSphereInstances(CEnvInstance* start, const FVEC3& centre, float radius, uint8_t queryFlags,
                               DynSphereInstanceVisitor visitor, void* user);

// What a ray cast found: the hit instance, the surface field of the polygon hit (0 when the hit
// has no polygon) and the world point.
struct DynRayResult {
    CEnvInstance* instance = nullptr;
    uint16_t surface = 0;
    FVEC3 point;
};
// 1 when the segment hits the world (the result filled), 0 when it is clear.
// Every call is counted (DynRayCastCount), so that tests can tell which effects cast rays.
int DynCastRayThroughZones(CEnvInstance* start, const FVEC3& from, const FVEC3& to, DynRayResult* result,
                           uint32_t flags, CEnvInstance** zoneOut);
namespace dyn_world_queries {
extern uint32_t g_rayCasts;
}
inline uint32_t DynRayCastCount() { return dyn_world_queries::g_rayCasts; }
// 1 when the instance moved into another zone (and was re-linked there).
int DynChangeZoneAfterMove(CEnvInstance* instance, const FVEC3& from, const FVEC3& to);
