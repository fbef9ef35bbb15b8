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
