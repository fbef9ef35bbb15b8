// Stand-in for the environment's sphere query (CEnvironment::CollideSphere) until the world queries
// land: the dynamics code calls it under that query's name and record, and this file is switched
// over to the environment's own call then. Until then it visits no polygon.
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
