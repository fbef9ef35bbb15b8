// Stand-in for the environment's world queries the physics objects use (CEnvironment::CollideSphere,
// CastRayThroughZones, ChangeZoneAfterMove) until they land: the dynamics code calls them under
// those queries' names and records, and this file is switched over to the environment's own calls
// then. Until then the sphere query visits no polygon, rays hit nothing and no instance changes
// zone.
#pragma once

#include <cstdint>

#include "Core/Collision.h"
#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;

// The sphere query's user record: flags, the value handed to the polygon query, then what the
// query fills in for each candidate instance (the centre in that instance's space, the instance,
// its object).
struct DynSphereQueryRecord {
    uint8_t flags = 0;
    int32_t value = 0;
    FVEC3 objectCentre;
    CEnvInstance* instance = nullptr;
    CEnvObject* object = nullptr;
};

// Calls the callback for every collision polygon touching the sphere (world units), from the zone
// of the start instance. The record is current while the callback runs.
void DynCollideSphere(CEnvInstance* start, const FVEC3& centre, float radius, FBSPSphereCallback callback,
                      DynSphereQueryRecord* record, float innerFraction);

// What a ray cast found: the hit instance and the surface field of the polygon hit.
struct DynRayResult {
    CEnvInstance* instance = nullptr;
    uint16_t surface = 0;
    FVEC3 point;
};
// 1 when the segment hits the world (the result filled), 0 when it is clear.
int DynCastRayThroughZones(CEnvInstance* start, const FVEC3& from, const FVEC3& to, DynRayResult* result,
                           uint32_t flags, CEnvInstance** zoneOut);
// 1 when the instance moved into another zone (and was re-linked there).
int DynChangeZoneAfterMove(CEnvInstance* instance, const FVEC3& from, const FVEC3& to);
