/*
 * Turns single nodes of an animated model by writing rotation matrices into a node-override list.
 * VehicleClaimNode must come first, since VehicleTurnNode refuses an entry that is not active.
 * VehicleAdvanceSpin supplies a running angle for nodes that spin.
 */
#include "dynamics/VehicleNodes.h"

#include <cmath>
#include <cstring>

#include "Core/DebugMessage.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/NodeOverrideList.h"
#include "world/EnvInstance.h"

bool VehicleClaimNode(CNodeOverrideList* list, int entry, const char* nodeName, CEnvInstance* instance,
                      const char* owner) {
    if (list == nullptr || entry < 0 || entry >= CNodeOverrideList::kMaxEntries) {
        DebugMessage("%s: node-override entry %d is outside the list; node %s does not turn", owner, entry,
                     nodeName != nullptr ? nodeName : "(none)");
        return false;
    }
    // The cast is valid only for an instance with this flag; for others the entry is still
    // claimed, but no list is attached.
    if (instance != nullptr && (instance->stateFlags & INSTS_ANIMATED) != 0) {
        static_cast<CAnimInstance*>(instance)->SetOverrideMatrices(list);
    }
    CNodeOverride& claimed = list->entries[entry];
    claimed.active = 1;
    claimed.matrix.Identity();
    claimed.SetName(nodeName != nullptr ? nodeName : "");
    return true;
}

bool VehicleTurnNode(CNodeOverrideList* list, int entry, int axis, float degrees) {
    if (list == nullptr || entry < 0 || entry >= CNodeOverrideList::kMaxEntries || list->entries[entry].active == 0) {
        return false;
    }
    const float a = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (axis == 0) {
        m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
    } else if (axis == 1) {
        m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
    } else {
        m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
    }
    static_assert(sizeof(_MATRIX) == sizeof m, "a node matrix is 16 floats");
    std::memcpy(&list->entries[entry].matrix, m, sizeof m);
    return true;
}

// Turns 800 degrees a second: 300 with dt 0.1 becomes 380 and wraps to 20. Only one turn is taken
// off, so dt must stay within 0.45 s to keep the result under 360.
float VehicleAdvanceSpin(float degrees, float dt) {
    degrees += dt * 800.0f;
    if (degrees >= 360.0f) {
        degrees -= 360.0f;
    }
    return degrees;
}
