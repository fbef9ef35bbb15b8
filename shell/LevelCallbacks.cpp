#include "shell/LevelCallbacks.h"

#include <algorithm>
#include <cstdio>

#include "objects/HLOSeams.h"
#include "objects/ObjectsStandIn.h"
#include "world/EnvInstance.h"

namespace levelcallbacks {

bool isHeld(const CHLO* object) {
    for (const HeldObjectEntry& held : g_heldObjects) {
        if (held.object == object) return true;
    }
    return false;
}

}  // namespace levelcallbacks

int32_t routeLinkFilter(int32_t markerA, int32_t markerB) {
    const int32_t count = std::clamp(g_linkObjects.count, 0, kLinkObjectCount);
    for (int32_t i = 0; i < count; ++i) {
        const LinkObjectEntry& entry = g_linkObjects.entries[i];
        const bool pair = (entry.markerA == markerA && entry.markerB == markerB) ||
                          (entry.markerA == markerB && entry.markerB == markerA);
        if (!pair || entry.object == nullptr) continue;
        if ((HLOFlags(entry.object) & kHLOFlagBlocksLink) != 0 || levelcallbacks::isHeld(entry.object)) return 0;
    }
    return 1;
}

const char* instanceNameCallback(const CEnvInstance* instance) {
    static char s_name[64];
    if (instance == nullptr) return "";
    if (instance->owner != nullptr) {
        if (const char* own = HLOName(instance->owner)) {
            std::snprintf(s_name, sizeof s_name, "%s", own);
            return s_name;
        }
    }
    std::snprintf(s_name, sizeof s_name, "%s", instance->GetName().c_str());
    return s_name;
}
