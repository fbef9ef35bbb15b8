#include "dynamics/DynWorldQueries.h"

#include "Core/DebugMessage.h"

void DynCollideSphere(CEnvInstance* /*start*/, const FVEC3& /*centre*/, float /*radius*/,
                      FBSPSphereCallback /*callback*/, DynSphereQueryRecord* /*record*/, float /*innerFraction*/) {
    static bool reported = false;
    if (!reported) {
        DebugMessage("physics: the world's sphere query is a stand-in; physics objects meet no world polygons");
        reported = true;
    }
}

int DynCastRayThroughZones(CEnvInstance* /*start*/, const FVEC3& /*from*/, const FVEC3& /*to*/,
                           DynRayResult* result, uint32_t /*flags*/, CEnvInstance** zoneOut) {
    if (result != nullptr) {
        *result = DynRayResult{};
    }
    if (zoneOut != nullptr) {
        *zoneOut = nullptr;
    }
    return 0;
}

int DynChangeZoneAfterMove(CEnvInstance* /*instance*/, const FVEC3& /*from*/, const FVEC3& /*to*/) { return 0; }
